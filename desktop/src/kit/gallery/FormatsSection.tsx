import { byteSize } from "../formats/byteSize";
import { formatDecimal } from "../formats/decimalText";
import { duration, remainingTime } from "../formats/duration";
import {
  compactDollars,
  countedWord,
  dollars,
  figureTone,
  fixed,
  percentage,
  periodInYears,
  signed,
  signedPercentage,
} from "../formats/numberFormats";
import { compactSourceText } from "../formats/sourceText";
import { GallerySection } from "./GallerySection";

const rows: [string, string, number | null][] = [
  ["fixed(-1234.567, 2)", fixed(-1234.567, 2), -1234.567],
  ["signed(0.42, 2)", signed(0.42, 2), 0.42],
  ["percentage(0.1234, 1)", percentage(0.1234, 1), null],
  ["signedPercentage(-0.0123)", signedPercentage(-0.0123), -0.0123],
  ["dollars(42.5)", dollars(42.5), null],
  ["compactDollars(999 950)", compactDollars(999_950), null],
  ["compactDollars(-12 345 678, signé)", compactDollars(-12_345_678, true), -1],
  ["countedWord(3, 'trade')", countedWord(3, "trade"), null],
  ["periodInYears(0.5)", periodInYears(0.5), null],
  ["compactSourceText('>-1,234.5K|2T')", compactSourceText(">-1,234.5K|2T"), null],
  ["byteSize(5 505 024)", byteSize(5_505_024), null],
  ["duration(3 723 000)", duration(3_723_000), null],
  ["remainingTime(65 min)", remainingTime(65 * 60_000), null],
  ["formatDecimal('67234.125', 2)", formatDecimal("67234.125", { decimals: 2 }) ?? "", null],
];

export function FormatsSection() {
  return (
    <GallerySection id="formats" title="Formats">
      <table className="gallery-table">
        <thead>
          <tr>
            <th scope="col">Appel</th>
            <th scope="col">Texte</th>
          </tr>
        </thead>
        <tbody>
          {rows.map(([call, text, tone]) => (
            <tr key={call}>
              <td>
                <code>{call}</code>
              </td>
              <td className={`figure tone-${figureTone(tone, 2) ?? "none"}`}>{text}</td>
            </tr>
          ))}
        </tbody>
      </table>
    </GallerySection>
  );
}
