// Settings fixed when the page is built.

/** Base address of the theme web site; empty unless the build sets VITE_THEME_SITE_URL. */
export const THEME_SITE_BASE: string = import.meta.env.VITE_THEME_SITE_URL ?? "";
