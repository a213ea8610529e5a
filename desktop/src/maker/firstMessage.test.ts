import { describe, expect, it } from "vitest";
import { ApiError } from "../foundation/apiError";
import { agentFileJson, agentStateJson } from "../strategies";
import type { NamedFile } from "./Composer";
import { sendFirstMessage } from "./firstMessage";

/** An engine stand-in that records the calls and refuses the sends it is told to. */
function fakeEngine(options: { refuseSend?: boolean; onUpload?: () => void } = {}) {
  const calls: string[] = [];
  const client = {
    getJson: async (path: string) => {
      calls.push(`GET ${path}`);
      return agentStateJson({ events: [], files: [], versions: [] });
    },
    sendJson: async (method: string, path: string, body: unknown) => {
      calls.push(`${method} ${path} ${JSON.stringify(body)}`);
      if (path === "/api/rules/strategies") return { strategyId: "st_1", name: "Ma stratégie" };
      if (options.refuseSend) throw new ApiError("L'agent est occupé.", 409);
      return agentStateJson();
    },
    uploadFile: async (path: string, _file: Blob, name: string) => {
      calls.push(`UPLOAD ${path} ${name}`);
      options.onUpload?.();
      return agentFileJson({ id: `fi_${name}`, name, size: 10 });
    },
    readBlob: async () => new Blob(),
  };
  return { client: client as never, calls };
}

const named = (name: string, size = 10): NamedFile => ({
  file: new File(["x".repeat(size)], name),
  name,
});

describe("the first message from the home", () => {
  it("sends the trimmed text with the uploaded files and seeds only what was typed meanwhile", async () => {
    const composer = { text: "  RSI sous 30  ", files: [named("plan.pdf")] as NamedFile[] };
    const late = named("capture.png");
    const { client, calls } = fakeEngine({
      onUpload: () => {
        if (!composer.files.includes(late)) {
          composer.files = [...composer.files, late];
          composer.text = "  RSI sous 30  et en 1h";
        }
      },
    });
    const result = await sendFirstMessage(client, {
      name: " Ma stratégie ",
      text: composer.text,
      files: composer.files,
      current: () => composer,
      onPhase: () => undefined,
    });
    expect(calls).toContain('POST /api/rules/strategies {"name":"Ma stratégie"}');
    expect(calls).toContain(
      'POST /api/rules/strategies/st_1/agent/messages {"text":"RSI sous 30","files":["fi_plan.pdf"],"answers":null}',
    );
    expect(result).toMatchObject({
      created: true,
      seed: { text: "et en 1h", fileIds: ["fi_capture.png"], problems: [], error: null },
    });
  });

  it("keeps everything for the workshop when a file fails its check or the send fails", async () => {
    const checked = fakeEngine();
    const refused = await sendFirstMessage(checked.client, {
      name: "Essai",
      text: "Voici",
      files: [named("plan.pdf"), named("outil.exe")],
      current: () => ({ text: "Voici encore", files: [] }),
      onPhase: () => undefined,
    });
    expect(checked.calls.some((call) => call.includes("/agent/messages"))).toBe(false);
    expect(refused).toMatchObject({
      created: true,
      state: null,
      seed: {
        text: "Voici encore",
        fileIds: ["fi_plan.pdf"],
        problems: ["outil.exe : type non pris en charge. Types acceptés : .pdf, .png."],
      },
    });

    const busy = fakeEngine({ refuseSend: true });
    const failed = await sendFirstMessage(busy.client, {
      name: "Essai",
      text: "Voici",
      files: [],
      current: () => ({ text: "Voici", files: [] }),
      onPhase: () => undefined,
    });
    expect(failed).toMatchObject({
      created: true,
      seed: { text: "Voici", error: "L'agent est occupé." },
    });
  });
});
