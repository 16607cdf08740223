/*
 * Maps scheme names to SchemeType and default ports, and builds Url's href and component getters
 * from its stored parts. The getters return empty strings for missing parts.
 */
#include "url/url.h"

namespace url {

// Matching is exact and case-sensitive; the parser lowers the scheme before storing it.
SchemeType scheme_type(std::string_view scheme) {
  if (scheme == "http") return SchemeType::http;
  if (scheme == "https") return SchemeType::https;
  if (scheme == "ws") return SchemeType::ws;
  if (scheme == "wss") return SchemeType::wss;
  if (scheme == "ftp") return SchemeType::ftp;
  if (scheme == "file") return SchemeType::file;
  return SchemeType::other;
}

std::optional<std::uint16_t> default_port(SchemeType type) {
  switch (type) {
    case SchemeType::http:
    case SchemeType::ws:
      return 80;
    case SchemeType::https:
    case SchemeType::wss:
      return 443;
    case SchemeType::ftp:
      return 21;
    case SchemeType::file:
    case SchemeType::other:
      return std::nullopt;
  }
  return std::nullopt;
}

// https://url.spec.whatwg.org/#concept-url-serializer
std::string Url::href() const {
  std::string out;
  // The extra 16 bytes cover the separators, up to five port digits and a possible "/."; an
  // estimate that is too small only causes a reallocation.
  out.reserve(scheme_.size() + username_.size() + password_.size() + path_.size() + 16 +
              (host_ ? host_->text().size() : 0) + (query_ ? query_->size() + 1 : 0) +
              (fragment_ ? fragment_->size() + 1 : 0));
  out += scheme_;
  out.push_back(':');
  if (host_) {
    out += "//";
    // Userinfo is written when either part is non-empty, so an empty username with a password
    // gives "//:pw@host".
    if (!username_.empty() || !password_.empty()) {
      out += username_;
      if (!password_.empty()) {
        out.push_back(':');
        out += password_;
      }
      out.push_back('@');
    }
    out += host_->text();
    if (port_) {
      out.push_back(':');
      out += std::to_string(*port_);
    }
  } else if (!opaque_path_ && path_.starts_with("//")) {
    // Without it the first, empty segment would read back as an authority.
    out += "/.";
  }
  out += path_;
  if (query_) {
    out.push_back('?');
    out += *query_;
  }
  if (fragment_) {
    out.push_back('#');
    out += *fragment_;
  }
  return out;
}

std::string Url::protocol() const {
  return scheme_ + ":";
}

std::string Url::host() const {
  if (!host_) return {};
  if (!port_) return host_->text();
  return host_->text() + ":" + std::to_string(*port_);
}

std::string Url::hostname() const {
  return host_ ? host_->text() : std::string();
}

std::string Url::port() const {
  return port_ ? std::to_string(*port_) : std::string();
}

std::string Url::search() const {
  // An empty query gives an empty string, the same as no query, though href still writes a lone
  // '?'.
  if (!query_ || query_->empty()) return {};
  return "?" + *query_;
}

std::string Url::hash() const {
  if (!fragment_ || fragment_->empty()) return {};
  return "#" + *fragment_;
}

std::optional<std::uint16_t> Url::port_or_default() const {
  // The parser drops a port equal to the scheme's default, so this restores it; e.g. https with no
  // port gives 443, and file or other schemes give nothing.
  return port_ ? port_ : default_port(type_);
}

}  // namespace url
