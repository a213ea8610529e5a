import { act, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { ApiError } from "../foundation/apiError";
import { ServiceFiles, useServiceFile } from "./fileLoader";

function fakeFiles() {
  const pending = new Map<
    string,
    { resolve: (blob: Blob) => void; reject: (e: unknown) => void; signal: AbortSignal }
  >();
  const client = {
    readBlob: vi.fn(
      (path: string, signal?: AbortSignal) =>
        new Promise<Blob>((resolve, reject) => {
          pending.set(path, { resolve, reject, signal: signal ?? new AbortController().signal });
          signal?.addEventListener("abort", () => reject(new DOMException("", "AbortError")));
        }),
    ),
  };
  let made = 0;
  const objectUrls = {
    createObjectURL: vi.fn(() => `blob:tavro/${++made}`),
    revokeObjectURL: vi.fn(),
  };
  return { files: new ServiceFiles(client, objectUrls), client, objectUrls, pending };
}

describe("service files", () => {
  it("fetches a path once for every view and releases its address with the last view", async () => {
    const { files, client, objectUrls, pending } = fakeFiles();
    const releaseA = files.acquire("/api/files/1");
    const releaseB = files.acquire("/api/files/1");
    expect(client.readBlob).toHaveBeenCalledTimes(1);
    pending.get("/api/files/1")?.resolve(new Blob(["x"]));
    await vi.waitFor(() =>
      expect(files.state("/api/files/1")).toEqual({ kind: "ready", url: "blob:tavro/1" }),
    );
    releaseA();
    releaseA();
    expect(objectUrls.revokeObjectURL).not.toHaveBeenCalled();
    releaseB();
    expect(objectUrls.revokeObjectURL).toHaveBeenCalledWith("blob:tavro/1");
    expect(files.state("/api/files/1")).toEqual({ kind: "idle" });
  });

  it("cancels a fetch whose last view left and makes no address for it", async () => {
    const { files, objectUrls, pending } = fakeFiles();
    files.acquire("/api/files/2")();
    const load = pending.get("/api/files/2");
    expect(load?.signal.aborted).toBe(true);
    load?.resolve(new Blob(["late"]));
    await Promise.resolve();
    expect(objectUrls.createObjectURL).not.toHaveBeenCalled();
  });

  it("reports a failed fetch and tries again once every view has let it go", async () => {
    const { files, client, pending } = fakeFiles();
    const release = files.acquire("/api/files/3");
    const failure = new ApiError("Fichier introuvable.", 404);
    pending.get("/api/files/3")?.reject(failure);
    await vi.waitFor(() =>
      expect(files.state("/api/files/3")).toEqual({ kind: "failed", error: failure }),
    );
    release();
    files.acquire("/api/files/3");
    expect(client.readBlob).toHaveBeenCalledTimes(2);
  });
});

function Capture({ files, path }: { files: ServiceFiles; path: string }) {
  const { ref, state } = useServiceFile<HTMLImageElement>(files, path);
  return <img ref={ref} alt={state.kind} src={state.kind === "ready" ? state.url : undefined} />;
}

describe("useServiceFile", () => {
  const observers: {
    callback: IntersectionObserverCallback;
    margin: string | undefined;
    targets: Element[];
  }[] = [];

  afterEach(() => {
    observers.length = 0;
    vi.unstubAllGlobals();
  });

  function stubObserver() {
    vi.stubGlobal(
      "IntersectionObserver",
      class {
        private readonly entry;
        constructor(callback: IntersectionObserverCallback, options?: IntersectionObserverInit) {
          this.entry = { callback, margin: options?.rootMargin, targets: [] as Element[] };
          observers.push(this.entry);
        }
        observe(target: Element) {
          this.entry.targets.push(target);
        }
        disconnect() {
          this.entry.targets.length = 0;
        }
      },
    );
  }

  it("loads an image only once it comes within 200 px of the visible area", async () => {
    stubObserver();
    const { files, client, pending } = fakeFiles();
    const view = render(<Capture files={files} path="/api/files/9" />);
    expect(client.readBlob).not.toHaveBeenCalled();
    const observer = observers[0];
    expect(observer?.margin).toBe("200px");
    act(() => {
      observer?.callback(
        [
          {
            isIntersecting: true,
            target: observer.targets[0],
          } as unknown as IntersectionObserverEntry,
        ],
        {} as IntersectionObserver,
      );
    });
    expect(client.readBlob).toHaveBeenCalledWith("/api/files/9", expect.any(AbortSignal));
    await act(async () => pending.get("/api/files/9")?.resolve(new Blob(["png"])));
    expect(screen.getByRole("img")).toHaveAttribute("src", "blob:tavro/1");
    view.unmount();
  });

  it("shares the address between two views and releases it when both have gone", async () => {
    const { files, client, objectUrls, pending } = fakeFiles();
    const first = render(<Capture files={files} path="/api/files/4" />);
    const second = render(<Capture files={files} path="/api/files/4" />);
    expect(client.readBlob).toHaveBeenCalledTimes(1);
    await act(async () => pending.get("/api/files/4")?.resolve(new Blob(["png"])));
    expect(screen.getAllByRole("img").map((img) => img.getAttribute("src"))).toEqual([
      "blob:tavro/1",
      "blob:tavro/1",
    ]);
    first.unmount();
    expect(objectUrls.revokeObjectURL).not.toHaveBeenCalled();
    second.unmount();
    expect(objectUrls.revokeObjectURL).toHaveBeenCalledWith("blob:tavro/1");
  });
});
