// Answers tied to the inputs they were sent with: when the inputs change (another trader, another
// period, another wallet), every request still in flight is aborted and its answer dropped.

export interface GuardedRequest {
  readonly signal: AbortSignal;
  /** Whether the inputs are still those the request was sent with. */
  readonly current: () => boolean;
}

export class AnswerGuard {
  private inputs: string;
  private controllers = new Set<AbortController>();

  constructor(inputs: string) {
    this.inputs = inputs;
  }

  /** New inputs: what was sent for the old ones is aborted. */
  change(inputs: string): void {
    if (inputs === this.inputs) return;
    this.inputs = inputs;
    this.abortAll();
  }

  begin(): GuardedRequest {
    const controller = new AbortController();
    const sentFor = this.inputs;
    this.controllers.add(controller);
    controller.signal.addEventListener("abort", () => this.controllers.delete(controller));
    return {
      signal: controller.signal,
      current: () => !controller.signal.aborted && sentFor === this.inputs,
    };
  }

  abortAll(): void {
    for (const c of [...this.controllers]) c.abort();
    this.controllers.clear();
  }
}
