/** Display names of the main crypto coins, for directory entries that carry only their code. */
export const coinNames: Readonly<Record<string, string>> = {
  BTC: "Bitcoin",
  ETH: "Ethereum",
  SOL: "Solana",
  HYPE: "Hyperliquid",
  XRP: "XRP",
  DOGE: "Dogecoin",
  BNB: "BNB",
  AVAX: "Avalanche",
  LINK: "Chainlink",
  SUI: "Sui",
  kPEPE: "Pepe (×1000)",
  LTC: "Litecoin",
  ADA: "Cardano",
  DOT: "Polkadot",
  TRX: "Tron",
  TON: "Toncoin",
  NEAR: "Near",
  APT: "Aptos",
  ARB: "Arbitrum",
  OP: "Optimism",
  LUNA: "Terra",
  FTT: "FTX Token",
};

export function coinName(code: string): string | undefined {
  return Object.hasOwn(coinNames, code) ? coinNames[code] : undefined;
}
