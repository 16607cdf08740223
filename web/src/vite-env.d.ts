// Types of the build-time environment that the page reads.
/// <reference types="vite/client" />

interface ImportMetaEnv {
  readonly VITE_THEME_SITE_URL?: string;
}

interface ImportMeta {
  readonly env: ImportMetaEnv;
}
