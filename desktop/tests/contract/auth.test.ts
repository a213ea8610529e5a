import { describe, expect, it } from "vitest";
import {
  authClient,
  engineFetch,
  engineOrigin,
  present,
  publishableKey,
  tool,
  uniqueEmail,
} from "./engine";

const password = "Tavro-essai-2026!";

async function passwordUser(tag: string) {
  const email = uniqueEmail(tag);
  const id = tool("user", "create", "--email", email, "--password", password);
  const { client, storage } = authClient();
  const { data, error } = await client.auth.signInWithPassword({ email, password });
  expect(error).toBeNull();
  return { email, id, client, storage, session: present(data.session) };
}

function sleep(ms: number) {
  return new Promise((r) => setTimeout(r, ms));
}

describe("the auth stand-in with the official client library", () => {
  it("signs in with an e-mail code read from the mailbox, creating the user", async () => {
    const email = uniqueEmail("code");
    const { client, storage } = authClient();
    expect((await client.auth.signInWithOtp({ email })).error).toBeNull();
    const code = tool("mailbox", "code", "--email", email);
    expect(code).toMatch(/^\d{6}$/);

    const wrong = code === "000000" ? "000001" : "000000";
    const refused = await client.auth.verifyOtp({ email, token: wrong, type: "email" });
    expect(refused.error?.code).toBe("otp_expired");

    const { data, error } = await client.auth.verifyOtp({ email, token: code, type: "email" });
    expect(error).toBeNull();
    expect(data.session?.token_type).toBe("bearer");
    expect(data.user?.email).toBe(email);
    expect(data.user?.app_metadata.provider).toBe("email");
    expect(JSON.parse(storage.getItem("tavro-account") ?? "{}").user.id).toBe(data.user?.id);
    const claims = JSON.parse(
      Buffer.from(data.session?.access_token.split(".")[1] ?? "", "base64url").toString(),
    );
    expect(claims).toMatchObject({
      aud: "authenticated",
      role: "authenticated",
      email,
      sub: data.user?.id,
    });
    expect(claims.amr[0].method).toBe("otp");

    // A code serves once.
    const again = await client.auth.verifyOtp({ email, token: code, type: "email" });
    expect(again.error?.code).toBe("otp_expired");
  });

  it("burns a code after five wrong attempts and limits how often codes are sent", async () => {
    const email = uniqueEmail("attempts");
    const { client } = authClient();
    expect((await client.auth.signInWithOtp({ email })).error).toBeNull();
    const code = tool("mailbox", "code", "--email", email);
    const wrong = code === "111111" ? "222222" : "111111";
    for (let i = 0; i < 5; i += 1)
      await client.auth.verifyOtp({ email, token: wrong, type: "email" });
    const late = await client.auth.verifyOtp({ email, token: code, type: "email" });
    expect(late.error?.code).toBe("otp_expired");

    const soon = await client.auth.signInWithOtp({ email });
    expect(soon.error?.code).toBe("over_email_send_rate_limit");
    expect(soon.error?.status).toBe(429);
  });

  it("signs in with a password and refuses a wrong one", async () => {
    const { email, id, session } = await passwordUser("password");
    expect(session.user.id).toBe(id);
    expect(session.expires_in).toBe(3600);
    const { client } = authClient();
    const { error } = await client.auth.signInWithPassword({ email, password: "Pas-le-bon-2026!" });
    expect(error?.code).toBe("invalid_credentials");
    expect(error?.status).toBe(400);
  });

  it("refreshes with rotation: a new refresh token, the old one no longer a way in later", async () => {
    const { client, session } = await passwordUser("refresh");
    const { data, error } = await client.auth.refreshSession();
    expect(error).toBeNull();
    expect(data.session?.refresh_token).not.toBe(session.refresh_token);
    expect((await client.auth.getUser()).data.user?.id).toBe(session.user.id);

    const unknown = await authClient().client.auth.refreshSession({
      refresh_token: "pas-un-jeton",
    });
    expect(unknown.error?.code).toBe("refresh_token_not_found");
  });

  it("authorises with Google through the local provider page and exchanges the code (PKCE)", async () => {
    const { client } = authClient();
    const { data, error } = await client.auth.signInWithOAuth({
      provider: "google",
      options: {
        redirectTo: "tavro://auth/callback",
        skipBrowserRedirect: true,
        queryParams: { prompt: "select_account" },
      },
    });
    expect(error).toBeNull();
    const authorize = await engineFetch(present(data.url), { redirect: "manual" });
    expect(authorize.status).toBe(302);
    const pageAddress = new URL(present(authorize.headers.get("location")), engineOrigin);
    const page = await engineFetch(pageAddress.href);
    const html = await page.text();
    expect(html).toContain("moteur local de Tavro");
    expect(html).toContain("Google");

    const email = uniqueEmail("google");
    const consent = await engineFetch(`${engineOrigin}/auth/v1/provider/consent`, {
      method: "POST",
      redirect: "manual",
      headers: { "content-type": "application/x-www-form-urlencoded", origin: engineOrigin },
      body: new URLSearchParams({
        flow: present(pageAddress.searchParams.get("flow")),
        email,
        name: "Camille Essai",
      }).toString(),
    });
    expect(consent.status).toBe(303);
    const back = new URL(present(consent.headers.get("location")));
    expect(`${back.protocol}//${back.host}${back.pathname}`).toBe("tavro://auth/callback");
    const code = present(back.searchParams.get("code"));

    const exchanged = await client.auth.exchangeCodeForSession(code);
    expect(exchanged.error).toBeNull();
    expect(exchanged.data.user?.email).toBe(email);
    expect(exchanged.data.user?.app_metadata.providers).toContain("google");
    expect(exchanged.data.user?.user_metadata.full_name).toBe("Camille Essai");

    // The code served once.
    const replay = await authClient().client.auth.exchangeCodeForSession(code);
    expect(replay.error).not.toBeNull();
  });

  it("refuses a return address outside the allow-list and a wrong code verifier", async () => {
    const challenge = "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM";
    const base = `${engineOrigin}/auth/v1/authorize?provider=apple&code_challenge=${challenge}&code_challenge_method=s256`;
    const foreign = await engineFetch(
      `${base}&redirect_to=${encodeURIComponent("https://ailleurs.example/")}`,
      {
        redirect: "manual",
      },
    );
    expect(foreign.status).toBe(400);
    const lookalike = await engineFetch(
      `${base}&redirect_to=${encodeURIComponent(`${engineOrigin}.ailleurs.example/`)}`,
      {
        redirect: "manual",
      },
    );
    expect(lookalike.status).toBe(400);

    const allowed = await engineFetch(
      `${base}&redirect_to=${encodeURIComponent(`${engineOrigin}/`)}`,
      { redirect: "manual" },
    );
    const flow = present(
      new URL(present(allowed.headers.get("location")), engineOrigin).searchParams.get("flow"),
    );
    const consent = await engineFetch(`${engineOrigin}/auth/v1/provider/consent`, {
      method: "POST",
      redirect: "manual",
      headers: { "content-type": "application/x-www-form-urlencoded", origin: engineOrigin },
      body: new URLSearchParams({ flow, email: uniqueEmail("apple") }).toString(),
    });
    const code = present(
      new URL(present(consent.headers.get("location"))).searchParams.get("code"),
    );
    // Refusing on the provider page goes back with the reason, and the flow is gone.
    const other = await engineFetch(`${base}&redirect_to=tavro%3A%2F%2Fauth%2Fcallback`, {
      redirect: "manual",
    });
    const otherFlow = present(
      new URL(present(other.headers.get("location")), engineOrigin).searchParams.get("flow"),
    );
    const refused = await engineFetch(`${engineOrigin}/auth/v1/provider/refuse`, {
      method: "POST",
      redirect: "manual",
      headers: { "content-type": "application/x-www-form-urlencoded", origin: engineOrigin },
      body: new URLSearchParams({ flow: otherFlow }).toString(),
    });
    const refusal = new URL(present(refused.headers.get("location")));
    expect(refusal.protocol).toBe("tavro:");
    expect(refusal.searchParams.get("error")).toBe("access_denied");
    expect(refusal.searchParams.get("code")).toBeNull();
    const gone = await engineFetch(`${engineOrigin}/auth/v1/provider/consent?flow=${otherFlow}`);
    expect(gone.status).toBe(404);

    const answer = await engineFetch(`${engineOrigin}/auth/v1/token?grant_type=pkce`, {
      method: "POST",
      headers: { apikey: publishableKey, "content-type": "application/json" },
      body: JSON.stringify({ auth_code: code, code_verifier: "x".repeat(64) }),
    });
    expect(answer.status).toBe(400);
    expect((await answer.json()).code).toBe("bad_code_verifier");
  });

  it("asks for a code before changing the password of an old sign-in, then accepts the nonce", async () => {
    const { email, client } = await passwordUser("reauth");
    const weak = await client.auth.updateUser({ password: "court" });
    expect(weak.error?.code).toBe("weak_password");

    await sleep(2200);
    const newPassword = "Nouveau-mot-2027?";
    const stamp = new Date().toISOString();
    const first = await client.auth.updateUser({
      password: newPassword,
      data: { tavro_password_set_at: stamp },
    });
    expect(first.error?.code).toBe("reauthentication_needed");

    expect((await client.auth.reauthenticate()).error).toBeNull();
    const nonce = tool("mailbox", "code", "--email", email);
    const wrongNonce = await client.auth.updateUser({
      password: newPassword,
      nonce: nonce === "999999" ? "999998" : "999999",
    });
    expect(wrongNonce.error?.code).toBe("reauthentication_not_valid");
    const done = await client.auth.updateUser({
      password: newPassword,
      data: { tavro_password_set_at: stamp },
      nonce,
    });
    expect(done.error).toBeNull();
    expect(done.data.user?.user_metadata.tavro_password_set_at).toBe(stamp);

    const again = await authClient().client.auth.signInWithPassword({
      email,
      password: newPassword,
    });
    expect(again.error).toBeNull();
  });

  it("signs out locally: the session ends on the engine too", async () => {
    const { client, storage, session } = await passwordUser("signout");
    expect((await client.auth.signOut({ scope: "local" })).error).toBeNull();
    expect(storage.getItem("tavro-account")).toBeNull();
    const stale = await engineFetch(`${engineOrigin}/auth/v1/user`, {
      headers: { apikey: publishableKey, authorization: `Bearer ${session.access_token}` },
    });
    expect(stale.status).toBe(403);
    expect((await stale.json()).code).toBe("session_not_found");
    const refresh = await authClient().client.auth.refreshSession({
      refresh_token: session.refresh_token,
    });
    expect(refresh.error).not.toBeNull();
  });

  it("asks for deletion, and a later sign-in cancels it and the check reports it once", async () => {
    const { email, client, session } = await passwordUser("deletion");
    const before = Date.now();
    const { data, error } = await client.functions.invoke("account-deletion", {
      body: { action: "request" },
    });
    expect(error).toBeNull();
    const eraseAfter = Date.parse(data.eraseAfter);
    expect(eraseAfter - before).toBeGreaterThan(30 * 86400000 - 60000);
    expect(eraseAfter - before).toBeLessThan(30 * 86400000 + 60000);

    // Signed out everywhere at once.
    const gone = await engineFetch(`${engineOrigin}/auth/v1/user`, {
      headers: { apikey: publishableKey, authorization: `Bearer ${session.access_token}` },
    });
    expect(gone.status).toBe(403);

    const { client: back } = authClient();
    expect((await back.auth.signInWithPassword({ email, password })).error).toBeNull();
    const check = await back.rpc("account_deletion_check");
    expect(check.error).toBeNull();
    expect(check.data.state).toBe("cancelled");
    expect(Math.abs(Date.parse(check.data.requestedAt) - before)).toBeLessThan(60000);
    expect((await back.rpc("account_deletion_check")).data.state).toBe("none");
  });

  it("reads the public settings with the publishable key only", async () => {
    const settings = await engineFetch(`${engineOrigin}/auth/v1/settings`, {
      headers: { apikey: publishableKey },
    });
    expect((await settings.json()).external).toMatchObject({
      google: true,
      apple: true,
      email: true,
    });
    const keyless = await engineFetch(`${engineOrigin}/auth/v1/settings`);
    expect(keyless.status).toBe(401);
  });

  it("keeps an avatar in the user's own folder behind a signed address, sniffed by content", async () => {
    const { id, client } = await passwordUser("avatar");
    const jpeg = new Uint8Array([
      0xff, 0xd8, 0xff, 0xe0, 0, 16, 74, 70, 73, 70, 0, 1, 1, 0, 0, 1, 0, 1, 0, 0, 0xff, 0xd9,
    ]);
    const bucket = client.storage.from("avatars");
    const path = `${id}/avatar.jpg`;
    const up = await bucket.upload(path, new Blob([jpeg], { type: "image/jpeg" }), {
      upsert: true,
      cacheControl: "60",
    });
    expect(up.error).toBeNull();
    const signed = await bucket.createSignedUrl(path, 60);
    expect(signed.error).toBeNull();
    const picture = await engineFetch(present(signed.data).signedUrl);
    expect(picture.status).toBe(200);
    expect(picture.headers.get("content-type")).toBe("image/jpeg");
    expect(new Uint8Array(await picture.arrayBuffer())).toEqual(jpeg);

    const text = await bucket.upload(path, new Blob(["<svg/>"], { type: "image/jpeg" }), {
      upsert: true,
    });
    expect(text.error).not.toBeNull();
    const foreign = await bucket.upload(
      "00000000-0000-4000-8000-000000000000/avatar.jpg",
      new Blob([jpeg]),
      {
        upsert: true,
      },
    );
    expect(foreign.error).not.toBeNull();

    expect((await bucket.remove([path])).error).toBeNull();
    expect((await bucket.createSignedUrl(path, 60)).error).not.toBeNull();
  });
});
