// Root component of the page.
export function App() {
  return <div className="app-shell" />;
}
