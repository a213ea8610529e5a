import type { ChartOptions, DeepPartial } from "lightweight-charts";

export const TRADER_COLOUR = "#f6ead8"; // cream
export const COPY_COLOUR = "#ffd166"; // sun
export const UP_COLOUR = "#6fcf8f";
export const DOWN_COLOUR = "#ff6b5b";

export const chartBase: DeepPartial<ChartOptions> = {
  autoSize: true,
  layout: {
    background: { color: "transparent" },
    textColor: "#d6ccc1",
    fontSize: 11,
    attributionLogo: false,
  },
  localization: { locale: "fr-FR" },
  grid: {
    vertLines: { color: "rgba(255, 248, 236, 0.05)" },
    horzLines: { color: "rgba(255, 248, 236, 0.05)" },
  },
  rightPriceScale: { borderColor: "rgba(255, 248, 236, 0.12)" },
  timeScale: { borderColor: "rgba(255, 248, 236, 0.12)", timeVisible: true, secondsVisible: false },
};
