import type { TrendingSettings } from "../trendingSettings";

type Mode = TrendingSettings["mode"];

/** What each of the module's three lists is, told by the switch and the lists' sheets. */
export const MODE_HELP: Record<Mode, string> = {
  vogue:
    "Les traders qui progressent dans le classement de la période, entre deux captures quotidiennes.",
  longrun:
    "Tout le classement passé au crible, sur la vie de chaque compte en perpétuels : mois positifs, drawdowns, régularité de la courbe.",
  everyone:
    "Tous les traders d'une plateforme, sans attendre aucune analyse : 47 000 comptes pour Hyperliquid. Tu choisis ensuite qui lire.",
};
