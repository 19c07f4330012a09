// The bundler puts its CommonJS interop helpers (a few hundred bytes that both
// React chunks need) into a chunk of their own, which would make the page
// preload three library chunks instead of two. This plugin moves the helpers
// into the React chunk, which the DOM-renderer chunk imports anyway, before
// the page and the preload lists are written. The build fails when the
// chunks do not have the shape it expects, rather than ship a half-moved graph.
import type { OutputBundle, OutputChunk } from "rolldown";
import type { Plugin } from "vite";

const SHARED = "__qiro_rt";

function chunkNamed(bundle: OutputBundle, name: string): OutputChunk | undefined {
  return Object.values(bundle).find((o): o is OutputChunk => o.type === "chunk" && o.name === name);
}

// "a as b,c" -> [["a","b"],["c","c"]]
function specifiers(list: string): [string, string][] {
  return list
    .split(",")
    .map((s) => s.trim())
    .filter(Boolean)
    .map((s) => {
      const [imported, local] = s.split(/\s+as\s+/);
      return [imported, local ?? imported];
    });
}

function escapeRe(text: string): string {
  return text.replace(/[.*+?^${}()|[\]\\]/g, "\\$&");
}

export function runtimeIntoReactChunk(runtimeName: string, targetName: string): Plugin {
  return {
    name: "qiro-runtime-into-react-chunk",
    apply: "build",
    generateBundle: {
      order: "pre",
      handler(_options, bundle) {
        const runtime = chunkNamed(bundle, runtimeName);
        if (!runtime) return;
        const target = chunkNamed(bundle, targetName);
        if (!target) this.error(`no chunk "${targetName}" to take the runtime helpers`);

        const exportMatch = runtime.code.match(/export\s*\{([^}]*)\};?\s*$/);
        if (!exportMatch) this.error("unexpected shape of the runtime chunk");
        const body = runtime.code.slice(0, exportMatch.index);
        const members = specifiers(exportMatch[1]).map(([local, exported]) => `${exported}:${local}`);
        const shared = `const ${SHARED}=(()=>{${body}\nreturn{${members.join(",")}}})();\n`;

        const runtimeFile = runtime.fileName.split("/").pop()!;
        const targetFile = target.fileName.split("/").pop()!;
        const importRe = new RegExp(`import\\s*\\{([^}]*)\\}\\s*from\\s*["']\\./${escapeRe(runtimeFile)}["'];?`, "g");
        const destructure = (list: string, from: string) =>
          `const{${specifiers(list)
            .map(([imported, local]) => `${imported}:${local}`)
            .join(",")}}=${from};`;

        for (const output of Object.values(bundle)) {
          if (output.type !== "chunk" || output === runtime) continue;
          if (!output.imports.includes(runtime.fileName)) continue;
          if (output === target) {
            output.code = shared + output.code.replace(importRe, (_m, list: string) => destructure(list, SHARED));
            output.code += `\nexport{${SHARED}};`;
          } else {
            output.code = output.code.replace(
              importRe,
              (_m, list: string) => `import{${SHARED}}from"./${targetFile}";${destructure(list, SHARED)}`,
            );
            if (!output.imports.includes(target.fileName)) output.imports.push(target.fileName);
          }
          output.imports = output.imports.filter((f) => f !== runtime.fileName);
          if (output.code.includes(runtimeFile)) this.error(`${output.fileName} still refers to ${runtimeFile}`);
        }
        delete bundle[runtime.fileName];
      },
    },
  };
}
