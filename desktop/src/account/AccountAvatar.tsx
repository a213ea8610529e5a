import { useProfilePhoto } from "./profilePhoto";
import "./accountAvatar.css";

/** The account's mark: the first letter of its display name on a warm disc, its photo over it. */
export function AccountAvatar({ name, size }: { name: string; size?: "large" }) {
  const initial = [...name.trim()][0]?.toLocaleUpperCase("fr-FR") ?? "?";
  const photo = useProfilePhoto();
  return (
    <span
      className={`account-avatar${size === "large" ? " account-avatar--large" : ""}`}
      aria-hidden="true"
    >
      {initial}
      {photo.address ? <img className="account-avatar__photo" src={photo.address} alt="" /> : null}
    </span>
  );
}
