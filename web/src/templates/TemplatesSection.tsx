// The library's section of built-in templates: one card per template, to customise or to apply at once.
import { Icon } from "../components/Icon";
import "../styles/templates.css";
import { TEMPLATE_CATEGORY, TEMPLATES, type ThemeTemplate } from "./templates";

export interface TemplatesSectionProps {
  busy: boolean;
  engineInstalled: boolean;
  onCustomise(item: ThemeTemplate): void;
  onApply(item: ThemeTemplate): void;
}

export function TemplatesSection({ busy, engineInstalled, onCustomise, onApply }: TemplatesSectionProps) {
  return (
    <section className="template-section" aria-labelledby="local-template-title">
      <div className="section-heading">
        <div>
          <span className="eyebrow">LOCAL TEMPLATES</span>
          <h2 id="local-template-title">本地动漫模板</h2>
        </div>
        <p>点击封面进入定制，应用时会先保存到本机。</p>
      </div>
      <div className="library-grid artwork-grid">
        {TEMPLATES.filter((item) => item.category === TEMPLATE_CATEGORY).map((item) => (
          <article className="library-card artwork-card template-card" key={item.id}>
            <button
              type="button"
              className="library-artwork"
              aria-label={`定制${item.name}模板`}
              onClick={() => onCustomise(item)}
            >
              <img src={item.imageUrl} alt={`${item.name}模板封面`} decoding="async" />
            </button>
            <div className="library-card-body">
              <div className="library-card-meta">
                <span>本地模板</span>
                <span>{item.category}</span>
              </div>
              <h3 className="library-card-name">{item.name}</h3>
              <p className="template-description">{item.description}</p>
              <div className="library-card-actions">
                <button type="button" className="secondary-button" disabled={busy} onClick={() => onCustomise(item)}>
                  <Icon name="edit" size={17} />
                  定制
                </button>
                <button
                  type="button"
                  className="primary-button"
                  disabled={busy || !engineInstalled}
                  onClick={() => onApply(item)}
                >
                  <Icon name="apply" size={17} />
                  应用
                </button>
              </div>
            </div>
          </article>
        ))}
      </div>
    </section>
  );
}
