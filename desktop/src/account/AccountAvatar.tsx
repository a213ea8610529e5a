/** The account's mark: the first letter of its display name on a warm disc. */
export function AccountAvatar({ name }: { name: string }) {
  const initial = [...name.trim()][0]?.toLocaleUpperCase("fr-FR") ?? "?";
  return (
    <span className="account-avatar" aria-hidden="true">
      {initial}
    </span>
  );
}
