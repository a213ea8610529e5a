import { MODE_HELP } from "./listModes";
import { BYBIT_HELP, PLATFORM_WORDS } from "./platformWords";

/** The two sections that close the "Détails de la liste" sheet of every list. */
export function ListsAndSources() {
  return (
    <>
      <section>
        <h3>Les sources</h3>
        <ul>
          {Object.values(PLATFORM_WORDS).map((w) => (
            <li key={w.label}>{w.buttonTitle}</li>
          ))}
          <li>Bybit : {BYBIT_HELP}</li>
        </ul>
      </section>
      <section>
        <h3>Les trois listes</h3>
        <ul>
          <li>En vogue : {MODE_HELP.vogue}</li>
          <li>Dans la durée : {MODE_HELP.longrun}</li>
          <li>Tous : {MODE_HELP.everyone}</li>
        </ul>
      </section>
    </>
  );
}
