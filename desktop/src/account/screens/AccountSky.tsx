/** The card's sky: the sun on its orbit, centred, its horizon at 0.82 of the height. */
export function AccountSky() {
  return (
    <div className="account-sky" aria-hidden="true">
      <div className="account-sky__sun" />
      <div className="account-sky__horizon" />
    </div>
  );
}
