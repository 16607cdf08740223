// The page's four views.

/** "create" is the theme studio. */
export type ViewId = "library" | "create" | "history" | "settings";
