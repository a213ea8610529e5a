import { passwordRules } from "../passwordRules";

export function RuleList({ password }: { password: string }) {
  return (
    <ul className="account-rules" aria-label="Le mot de passe demande">
      {passwordRules.map((rule) => {
        const met = rule.met(password);
        return (
          <li key={rule.id} className={met ? "is-met" : undefined}>
            <span aria-hidden="true">{met ? "✓" : "✕"}</span> {rule.label}
            <span className="visually-hidden">{met ? " : fait" : " : manque"}</span>
          </li>
        );
      })}
    </ul>
  );
}
