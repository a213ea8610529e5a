import type { PlatformKind } from "./platformKind";

/** The phrases texts embed when they speak of where data lives and which machine answers. */
export interface PlaceWording {
  readonly dataPlace: string;
  readonly keptOn: string;
  readonly inAccount: string;
  readonly ofAccount: string;
  readonly reader: string;
  readonly machine: string;
  readonly simulatorOn: string;
  readonly strategies: string;
  readonly silent: string;
  readonly unreachable: string;
  readonly accountHint: string;
  readonly serviceStart: string;
  readonly spendHelp: string;
  readonly spendSource: string;
}

/** The phrases that name the device and its notifications. */
export interface DeviceWording {
  readonly sessionPlace: string;
  readonly software: string;
  readonly nextOpening: string;
  readonly notifications: string;
  readonly notification: string;
  readonly notificationPlural: string;
  readonly openHere: string;
  readonly localTime: string;
}

export type Wording = PlaceWording & DeviceWording;

const localShared = {
  silent: "Le moteur ne répond pas.",
  unreachable: "Moteur injoignable",
  accountHint: "Ton compte, ce poste, et la façon dont Tavro s'adresse à toi.",
  serviceStart:
    "Le moteur démarre avec l'aperçu local (./tavro run) : s'il vient d'être lancé, réessaie dans quelques secondes.",
  spendHelp:
    "Calculée par le code à partir des jetons de chaque appel, au tarif d'Anthropic : sa facture fait foi. Le plafond mensuel de la clé se règle dans la Console Claude, Settings › Billing › Spend limits.",
  spendSource: "Journaux des appels du moteur et des routines",
} as const;

const localPlace: PlaceWording = {
  dataPlace: "ce poste",
  keptOn: "sur ce poste",
  inAccount: "sur ce poste",
  ofAccount: "de ce poste",
  reader: "le moteur sur ce poste",
  machine: "du poste",
  simulatorOn: "sur ce poste",
  strategies: "tes stratégies restent sur ce poste",
  ...localShared,
};

const localPhonePlace: PlaceWording = {
  dataPlace: "ton PC",
  keptOn: "sur ton PC",
  inAccount: "sur ton PC",
  ofAccount: "de ton PC",
  reader: "le moteur sur ton PC",
  machine: "du poste",
  simulatorOn: "sur ton PC",
  strategies: "tes stratégies restent sur ton PC",
  ...localShared,
};

const remotePlace: PlaceWording = {
  dataPlace: "le serveur de Tavro",
  keptOn: "sur le serveur de Tavro, à Singapour, sous ton compte",
  inAccount: "dans ton compte",
  ofAccount: "de ton compte",
  reader: "le serveur de Tavro",
  machine: "du serveur",
  simulatorOn: "sur le serveur de Tavro",
  strategies: "tes stratégies sont sur le serveur de Tavro, à Singapour, sous ton compte",
  silent: "Le serveur de Tavro ne répond pas.",
  unreachable: "Serveur injoignable",
  accountHint: "Ton compte, et la façon dont Tavro s'adresse à toi.",
  serviceStart: "Il tourne sur le serveur de Tavro : réessaie dans un moment.",
  spendHelp:
    "Tes appels à l'IA hors routines, calculés par le code à partir des jetons de chaque appel, au tarif d'Anthropic, en dollars.",
  spendSource:
    "Journaux des appels du moteur pour ton compte (hors routines), sur le serveur de Tavro",
};

const desktopDevice: DeviceWording = {
  sessionPlace: "ce poste",
  software: "le logiciel",
  nextOpening: "dès le prochain lancement",
  notifications: "Notifications de Windows",
  notification: "notification Windows",
  notificationPlural: "notifications Windows",
  openHere: "sur ce poste",
  localTime: "Heure de ce poste.",
};

const phoneDevice: DeviceWording = {
  ...desktopDevice,
  sessionPlace: "ce téléphone",
  software: "l'application",
};

const webDevice: DeviceWording = {
  sessionPlace: "ce navigateur",
  software: "Tavro",
  nextOpening: "à ta prochaine visite",
  notifications: "Notifications du navigateur",
  notification: "notification du navigateur",
  notificationPlural: "notifications du navigateur",
  openHere: "dans ce navigateur",
  localTime: "Heure de ton appareil.",
};

function placeWording(kind: PlatformKind, remote: boolean): PlaceWording {
  if (remote) return remotePlace;
  if (kind === "phone") return localPhonePlace;
  return localPlace;
}

function deviceWording(kind: PlatformKind): DeviceWording {
  if (kind === "web") return webDevice;
  if (kind === "phone") return phoneDevice;
  return desktopDevice;
}

export function wordingFor(kind: PlatformKind, remote: boolean): Wording {
  return Object.freeze({ ...placeWording(kind, remote), ...deviceWording(kind) });
}
