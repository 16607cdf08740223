import { render, screen } from "@testing-library/react";
import { describe, expect, it } from "vitest";
import type { EngineStatus } from "../../src/bridge/records";
import { SettingsView } from "../../src/views/SettingsView";
import { INSTALLED, NOT_INSTALLED } from "../support/fakeShell";

function renderSettings(engineStatus: EngineStatus | null, options: { busy?: boolean; preview?: boolean } = {}) {
  render(
    <SettingsView
      appearance="system"
      engineStatus={engineStatus}
      busy={options.busy ?? false}
      preview={options.preview ?? false}
      onAppearance={() => undefined}
      onInstallEngine={() => undefined}
      onRestore={() => undefined}
    />,
  );
}

describe("SettingsView", () => {
  it.each([
    ["no status yet", null, "首次使用前需要安装受管主题引擎。", "安装引擎"],
    ["not installed", NOT_INSTALLED, "首次使用前需要安装受管主题引擎。", "安装引擎"],
    ["not installed, even with an active session", { ...NOT_INSTALLED, session: "active" }, "首次使用前需要安装受管主题引擎。", "安装引擎"],
    ["installed, no themed session", INSTALLED, "引擎已安装，可以安全应用本地主题。", "重新安装引擎"],
    ["installed, themed session active", { ...INSTALLED, session: "active" }, "主题运行中，可以安全应用本地主题。", "重新安装引擎"],
  ])("engine card: %s", (_case, status, line, button) => {
    renderSettings(status);
    expect(screen.getByText(line)).toBeInTheDocument();
    expect(screen.getByRole("button", { name: button })).toHaveClass("primary-button");
    expect(screen.getByRole("button", { name: button })).toBeEnabled();
  });

  it.each([
    ["not installed", NOT_INSTALLED, {}, false, true],
    ["no status", null, {}, false, true],
    ["installed", INSTALLED, {}, false, false],
    ["installed and busy", INSTALLED, { busy: true }, true, true],
    ["preview", null, { preview: true }, true, true],
  ])("buttons disabled: %s", (_case, status, options, installDisabled, restoreDisabled) => {
    renderSettings(status, options);
    const install = screen.getByRole("button", { name: /安装引擎$/ });
    const restore = screen.getByRole("button", { name: "恢复官方外观" });
    expect(install.hasAttribute("disabled")).toBe(installDisabled);
    expect(restore.hasAttribute("disabled")).toBe(restoreDisabled);
  });

  it("draws the heading, the three cards in order and the disclaimer", () => {
    renderSettings(null);
    expect(screen.getByRole("heading", { level: 1, name: "设置" })).toBeInTheDocument();
    expect(screen.getByText("SETTINGS & RECOVERY")).toBeInTheDocument();
    expect(screen.getAllByRole("heading", { level: 2 }).map((heading) => heading.textContent)).toEqual([
      "应用外观",
      "Nimbrel Skin 引擎",
      "恢复官方外观",
    ]);
    expect(document.querySelector(".setting-icon.danger")).not.toBeNull();
    expect(document.querySelector(".unofficial-new")).toHaveTextContent("Kestro");
  });
});
