// A parsed URL (WHATWG URL Standard) with its serialisation and the URL API's components.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "url/host.h"
#include "url/parse_error.h"

namespace url {

enum class SchemeType : std::uint8_t { http, https, ws, wss, ftp, file, other };

SchemeType scheme_type(std::string_view scheme);
// 80, 443, 80, 443, 21; none for file and non-special schemes.
std::optional<std::uint16_t> default_port(SchemeType type);

class Url {
 public:
  // The URL serialiser's output.
  std::string href() const;

  // The components as the URL API names them.
  std::string protocol() const;
  const std::string& username() const { return username_; }
  const std::string& password() const { return password_; }
  std::string host() const;
  std::string hostname() const;
  std::string port() const;
  const std::string& pathname() const { return path_; }
  std::string search() const;
  std::string hash() const;

  const std::string& scheme() const { return scheme_; }
  SchemeType type() const { return type_; }
  bool is_special() const { return type_ != SchemeType::other; }
  const std::optional<Host>& parsed_host() const { return host_; }
  std::optional<std::uint16_t> port_number() const { return port_; }
  // The port, or the scheme's default when the URL names none.
  std::optional<std::uint16_t> port_or_default() const;
  bool has_opaque_path() const { return opaque_path_; }
  const std::optional<std::string>& query() const { return query_; }
  const std::optional<std::string>& fragment() const { return fragment_; }

  friend bool operator==(const Url&, const Url&) = default;

 private:
  friend class Parser;

  std::string scheme_;
  SchemeType type_ = SchemeType::other;
  std::string username_;
  std::string password_;
  std::optional<Host> host_;
  std::optional<std::uint16_t> port_;
  // The path in its serialised form: "/" before each segment, or the opaque path as it is.
  std::string path_;
  bool opaque_path_ = false;
  std::optional<std::string> query_;
  std::optional<std::string> fragment_;
};

// https://url.spec.whatwg.org/#concept-basic-url-parser, without a state override. With a base,
// the input is a reference resolved against it.
ParseResult<Url> parse(std::string_view input, const Url* base = nullptr);

}  // namespace url
