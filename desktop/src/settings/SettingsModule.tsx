import { useRef } from "react";
import type { ModuleProps } from "../foundation/frame/moduleProps";
import { useFrameHealth } from "../foundation/frameHealth";
import { Icon, type IconName } from "../kit/icons";
import { AboutSection } from "./AboutSection";
import { AiSection } from "./AiSection";
import { DataSection } from "./DataSection";
import { NotificationsSection } from "./NotificationsSection";
import { ServicesSection } from "./ServicesSection";
import { ShortcutsSection } from "./ShortcutsSection";
import { useSectionIndex } from "./sectionIndex";
import "./settings.css";

const parts: readonly { id: string; label: string; icon: IconName }[] = [
  { id: "settings-notifications", label: "Notifications", icon: "bell" },
  { id: "settings-ai", label: "Intelligence artificielle", icon: "sparkles" },
  { id: "settings-services", label: "Moteur et services", icon: "cpu" },
  { id: "settings-data", label: "Données et confidentialité", icon: "shield" },
  { id: "settings-shortcuts", label: "Raccourcis clavier", icon: "command" },
  { id: "settings-about", label: "À propos", icon: "info" },
];
const partIds = parts.map((p) => p.id);

/** The settings page: notifications, the AI and its spend, the services, the data, the keys. */
export default function SettingsModule(_props: ModuleProps) {
  const health = useFrameHealth();
  const root = useRef<HTMLDivElement>(null);
  const { current, jump } = useSectionIndex(root, partIds);
  return (
    <div ref={root} className="settings">
      <nav className="settings-index" aria-label="Parties des paramètres">
        <ul>
          {parts.map((part, index) => (
            <li key={part.id}>
              <button
                type="button"
                aria-current={index === current ? "true" : undefined}
                onClick={() => jump(index)}
              >
                <Icon name={part.icon} size={16} />
                {part.label}
              </button>
            </li>
          ))}
        </ul>
      </nav>
      <div className="settings-sections">
        <NotificationsSection />
        <AiSection health={health} />
        <ServicesSection health={health} />
        <DataSection health={health} />
        <ShortcutsSection />
        <AboutSection />
      </div>
    </div>
  );
}
