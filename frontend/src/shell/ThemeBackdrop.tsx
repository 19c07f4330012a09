import { useTheme } from "./theme/useTheme";

// Decoration behind the page: the theme's wash, and line drawings in the
// theme's ink at its edges (sea creatures for ocean, ferns and pines for
// forest). Nothing for minimal.

function OceanDrawings() {
  return (
    <>
      {/* a fish, lower left */}
      <path d="M60 560 q40 -30 90 0 q-50 30 -90 0 z M150 560 l25 -18 v36 z" />
      <circle cx="82" cy="556" r="3" />
      {/* a jellyfish, upper right */}
      <path d="M880 90 q40 -60 80 0 z M890 90 q-6 30 4 60 M910 90 q6 34 -2 70 M930 90 q-4 30 6 64 M950 90 q6 26 0 52" />
      {/* waves along the bottom */}
      <path d="M0 690 q30 -14 60 0 t60 0 t60 0 t60 0 t60 0" />
      <path d="M760 700 q30 -14 60 0 t60 0 t60 0 t60 0" />
      {/* a starfish, lower right */}
      <path d="M900 600 l10 24 l26 2 l-20 16 l7 26 l-23 -14 l-23 14 l7 -26 l-20 -16 l26 -2 z" />
    </>
  );
}

function ForestDrawings() {
  return (
    <>
      {/* a pine, lower left */}
      <path d="M70 700 v-40 M70 540 l-40 60 h24 l-30 45 h92 l-30 -45 h24 z" />
      {/* a fern frond, upper right */}
      <path d="M960 40 q-60 80 -50 200" />
      <path d="M952 60 l-26 -6 M944 82 l-30 -4 M936 106 l-32 0 M928 132 l-32 4 M922 160 l-30 8 M918 188 l-26 10" />
      <path d="M950 70 l20 -12 M942 96 l24 -8 M934 122 l26 -4 M928 150 l24 0 M922 178 l22 4" />
      {/* a second pine, lower right */}
      <path d="M900 700 v-30 M900 580 l-30 45 h18 l-24 36 h72 l-24 -36 h18 z" />
      {/* grass */}
      <path d="M160 700 q6 -24 2 -40 M170 700 q2 -20 12 -34 M150 700 q-4 -18 -14 -28" />
    </>
  );
}

export function ThemeBackdrop() {
  const { theme } = useTheme();
  if (theme === "minimal") return null;
  return (
    <div aria-hidden="true" className="pointer-events-none fixed inset-0 -z-10" style={{ background: "var(--wash)" }}>
      <svg
        viewBox="0 0 1000 720"
        preserveAspectRatio="xMidYMid slice"
        className="h-full w-full"
        fill="none"
        strokeWidth="2"
        strokeLinecap="round"
        strokeLinejoin="round"
        style={{ stroke: "var(--backdrop-ink)", opacity: "var(--backdrop-opacity)" }}
      >
        {theme === "ocean" ? <OceanDrawings /> : <ForestDrawings />}
      </svg>
    </div>
  );
}
