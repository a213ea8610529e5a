/** The one failure of a service call. A null status means the service gave no usable answer. */
export class ApiError extends Error {
  override readonly name = "ApiError";
  readonly status: number | null;
  /** The parsed JSON body of an error answer, or null. */
  readonly body: unknown;

  constructor(message: string, status: number | null, body: unknown = null) {
    super(message);
    this.status = status;
    this.body = body;
  }
}

export function isApiError(error: unknown): error is ApiError {
  return error instanceof ApiError;
}
