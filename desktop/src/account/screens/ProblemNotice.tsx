/** A problem of the sign-in screens, announced as an alert. */
export function ProblemNotice({ text }: { text: string | null }) {
  if (!text) return null;
  return (
    <p className="account-problem" role="alert">
      {text}
    </p>
  );
}
