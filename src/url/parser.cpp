// The basic URL parser of the WHATWG URL Standard: one state per section, one loop.
#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include "text/utf8.h"
#include "url/host.h"
#include "url/percent_encoding.h"
#include "url/url.h"

namespace url {
namespace {

// States of the single loop in Parser::run. A state that must look at the current character again
// decrements pointer before the loop's ++pointer, so the next state sees that same byte.
enum class State : std::uint8_t {
  scheme_start,                   // https://url.spec.whatwg.org/#scheme-start-state
  scheme,                         // https://url.spec.whatwg.org/#scheme-state
  no_scheme,                      // https://url.spec.whatwg.org/#no-scheme-state
  special_relative_or_authority,  // https://url.spec.whatwg.org/#special-relative-or-authority-state
  path_or_authority,              // https://url.spec.whatwg.org/#path-or-authority-state
  relative,                       // https://url.spec.whatwg.org/#relative-state
  relative_slash,                 // https://url.spec.whatwg.org/#relative-slash-state
  special_authority_slashes,      // https://url.spec.whatwg.org/#special-authority-slashes-state
  special_authority_ignore_slashes,  // https://url.spec.whatwg.org/#special-authority-ignore-slashes-state
  authority,                         // https://url.spec.whatwg.org/#authority-state
  host,                              // https://url.spec.whatwg.org/#host-state
  port,                              // https://url.spec.whatwg.org/#port-state
  file,                              // https://url.spec.whatwg.org/#file-state
  file_slash,                        // https://url.spec.whatwg.org/#file-slash-state
  file_host,                         // https://url.spec.whatwg.org/#file-host-state
  path_start,                        // https://url.spec.whatwg.org/#path-start-state
  path,                              // https://url.spec.whatwg.org/#path-state
  opaque_path,                       // https://url.spec.whatwg.org/#cannot-be-a-base-url-path-state
  query,                             // https://url.spec.whatwg.org/#query-state
  fragment,                          // https://url.spec.whatwg.org/#fragment-state
};

// at() returns kEof for any index outside the input. That includes -1 and the index one past the
// end, which the loop visits once.
constexpr int kEof = -1;

bool is_alpha(int c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool is_digit(int c) {
  return c >= '0' && c <= '9';
}
// Lowers ASCII letters only; digits, punctuation and bytes above 0x7F pass through unchanged.
char lower(int c) {
  return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 0x20 : c);
}

// Only a is lowered, so b must already be lowercase, as every literal passed here is.
bool equals_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (lower(static_cast<unsigned char>(a[i])) != b[i]) return false;
  }
  return true;
}

// Segment tests for "." and "..", where "%2e" in either case counts as a dot; e.g. ".%2E" is a
// double dot and "%2e" a single one.
bool is_single_dot(std::string_view s) {
  return s == "." || equals_ignoring_case(s, "%2e");
}

bool is_double_dot(std::string_view s) {
  return s == ".." || equals_ignoring_case(s, ".%2e") || equals_ignoring_case(s, "%2e.") ||
         equals_ignoring_case(s, "%2e%2e");
}

// https://url.spec.whatwg.org/#windows-drive-letter
bool is_windows_drive_letter(std::string_view s) {
  // Both "C:" and "C|" qualify, but only with an ASCII letter first.
  return s.size() == 2 && is_alpha(static_cast<unsigned char>(s[0])) &&
         (s[1] == ':' || s[1] == '|');
}

// Unlike is_windows_drive_letter, this rejects the '|' form, e.g. "C|".
bool is_normalized_windows_drive_letter(std::string_view s) {
  return s.size() == 2 && is_alpha(static_cast<unsigned char>(s[0])) && s[1] == ':';
}

// https://url.spec.whatwg.org/#start-with-a-windows-drive-letter
bool starts_with_windows_drive_letter(std::string_view s) {
  // e.g. "C:/x", "c|" and "C:#f" qualify, but "C:x" does not because its third byte is not a
  // delimiter.
  if (s.size() < 2 || !is_windows_drive_letter(s.substr(0, 2))) return false;
  if (s.size() == 2) return true;
  const char third = s[2];
  return third == '/' || third == '\\' || third == '?' || third == '#';
}

// Leading and trailing C0 controls and spaces go, and so does every tab and line break.
std::string preprocess(std::string_view input) {
  // Every byte up to 0x20 is trimmed from both ends. The second loop stops at begin, so input made
  // only of controls and spaces yields an empty string.
  std::size_t begin = 0;
  std::size_t end = input.size();
  while (begin < end && static_cast<unsigned char>(input[begin]) <= 0x20) ++begin;
  while (end > begin && static_cast<unsigned char>(input[end - 1]) <= 0x20) --end;
  input = input.substr(begin, end - begin);
  std::string out;
  const bool has_tab_or_newline = std::any_of(
      input.begin(), input.end(), [](char c) { return c == '\t' || c == '\n' || c == '\r'; });
  // Input without tabs or line breaks is copied in one step instead of byte by byte.
  if (!has_tab_or_newline) {
    out.assign(input);
  } else {
    out.reserve(input.size());
    for (char c : input) {
      if (c != '\t' && c != '\n' && c != '\r') out.push_back(c);
    }
  }
  // ASCII input skips the UTF-8 scan; other input that is not valid UTF-8 is passed through
  // text::decode_utf8_lossy.
  if (!text::is_ascii(out) && !text::is_valid_utf8(out)) return text::decode_utf8_lossy(out);
  return out;
}

}  // namespace

// Holds the preprocessed input, the optional base and the Url being built. run() moves url_ out,
// so each Parser is good for one run.
class Parser {
 public:
  // base may be null; it is only read and must stay valid until run() returns.
  Parser(std::string_view input, const Url* base) : input_(preprocess(input)), base_(base) {}

  ParseResult<Url> run();

 private:
  // The signed index lets states step the pointer back to -1 to restart from the first byte
  // without wrapping.
  int at(std::int64_t i) const {
    return i >= 0 && static_cast<std::uint64_t>(i) < input_.size()
               ? static_cast<unsigned char>(input_[static_cast<std::size_t>(i)])
               : kEof;
  }
  // Looks at what follows pointer, e.g. to test for a second '/'; at or past the end it gives an
  // empty view.
  std::string_view remaining_after(std::int64_t pointer) const {
    const auto next = static_cast<std::size_t>(pointer + 1);
    return next < input_.size() ? std::string_view(input_).substr(next) : std::string_view();
  }
  // Every scheme type but other is special, file included.
  bool special() const { return url_.type_ != SchemeType::other; }
  bool is_file() const { return url_.type_ == SchemeType::file; }
  // Keeps type_ in step with scheme_, because special() and is_file() read type_.
  void set_scheme(std::string scheme) {
    url_.scheme_ = std::move(scheme);
    url_.type_ = scheme_type(url_.scheme_);
  }
  // A relative reference without its own authority takes the base's username, password, host and
  // port together.
  void copy_authority_from_base() {
    url_.username_ = base_->username_;
    url_.password_ = base_->password_;
    url_.host_ = base_->host_;
    url_.port_ = base_->port_;
  }
  // https://url.spec.whatwg.org/#shorten-a-urls-path
  void shorten_path() {
    std::string& path = url_.path_;
    // A file path that is only a normalised drive, "/C:", keeps it. Otherwise the last "/segment"
    // is cut, e.g. "/a/b" becomes "/a" and "/a" becomes "". A non-empty path must contain '/'
    // here.
    if (is_file() && path.size() == 3 && path[0] == '/' &&
        is_normalized_windows_drive_letter(std::string_view(path).substr(1))) {
      return;
    }
    if (!path.empty()) path.resize(path.rfind('/'));
  }
  // The path is kept as one string of "/segment" pieces, so an empty segment adds a lone '/'.
  void append_segment(std::string_view segment) {
    url_.path_.push_back('/');
    url_.path_ += segment;
  }
  // True when the base's first path segment is a normalized Windows drive letter.
  static bool first_segment_is_drive_letter(const std::string& path) {
    // e.g. "/C:" and "/C:/x" pass, while "/C:x" fails because its fourth byte is not '/'.
    return path.size() >= 3 && path[0] == '/' &&
           is_normalized_windows_drive_letter(std::string_view(path).substr(1, 2)) &&
           (path.size() == 3 || path[3] == '/');
  }

  // Copies the run of bytes from `pointer` on up to the first one for which `stop` holds and
  // returns whether the run was non-empty, leaving `pointer` on its last byte. Most input is such
  // runs, and copying them at once keeps parsing fast.
  template <class Stop>
  bool copy_run(std::int64_t& pointer, std::string& out, Stop stop) const {
    // Leaving pointer on the last copied byte lets the loop's ++pointer land on the stopping byte;
    // e.g. starting at 'a' in "ab/", pointer ends on 'b'. On an empty run pointer is left alone,
    // so the caller handles the byte itself.
    auto i = static_cast<std::size_t>(pointer);
    const std::size_t start = i;
    while (i < input_.size() && !stop(static_cast<unsigned char>(input_[i]))) ++i;
    if (i == start) return false;
    out.append(input_, start, i - start);
    pointer = static_cast<std::int64_t>(i) - 1;
    return true;
  }
  bool copy_plain_run(std::int64_t& pointer, std::string& out, EncodeSet set,
                      bool stop_at_path_delimiters, bool stop_at_hash) const {
    // Stops on any byte that would need encoding or that ends the component, so the run can be
    // appended as it is. The caller then encodes the stopping byte on its own.
    const bool backslash = special();
    return copy_run(pointer, out, [&](unsigned char b) {
      return in_encode_set(b, set) || (stop_at_hash && b == '#') ||
             (stop_at_path_delimiters && (b == '/' || b == '?' || (backslash && b == '\\')));
    });
  }

  std::string input_;
  const Url* base_;
  Url url_;
};

ParseResult<Url> Parser::run() {
  // buffer holds, in turn, the scheme, the authority text, the host, the port digits and each path
  // segment. A state clears it before another state reuses it.
  State state = State::scheme_start;
  std::string buffer;
  // at_sign_seen and password_token_seen carry userinfo splitting across several '@';
  // inside_brackets keeps colons of an IPv6 literal out of the port.
  bool at_sign_seen = false;
  bool inside_brackets = false;
  bool password_token_seen = false;
  std::int64_t pointer = 0;

  // The loop runs one step with pointer equal to the input size, where at() gives kEof, so every
  // state sees the end. It stops after that step unless a state stepped back.
  for (;; ++pointer) {
    const int c = at(pointer);
    switch (state) {
      case State::scheme_start:
        if (is_alpha(c)) {
          buffer.push_back(lower(c));
          state = State::scheme;
        } else {
          state = State::no_scheme;
          // Steps back so no_scheme starts on this same character.
          --pointer;
        }
        break;

      case State::scheme:
        if (is_alpha(c) || is_digit(c) || c == '+' || c == '-' || c == '.') {
          buffer.push_back(lower(c));
        } else if (c == ':') {
          set_scheme(std::move(buffer));
          buffer.clear();
          if (is_file()) {
            state = State::file;
          } else if (special() && base_ != nullptr && base_->scheme_ == url_.scheme_) {
            state = State::special_relative_or_authority;
          } else if (special()) {
            state = State::special_authority_slashes;
          } else if (remaining_after(pointer).starts_with('/')) {
            state = State::path_or_authority;
            ++pointer;
          } else {
            // Anything else, e.g. "mailto:x", gets an opaque path.
            url_.opaque_path_ = true;
            state = State::opaque_path;
          }
        } else {
          // Not a scheme after all, e.g. "ab/c" or plain "abc". Setting pointer to -1 restarts at
          // byte 0 after the loop's ++pointer.
          buffer.clear();
          state = State::no_scheme;
          pointer = -1;
        }
        break;

      case State::no_scheme:
        if (base_ == nullptr) return error::unexpected(ParseError::relative_url_without_base);
        // With an opaque-path base only a fragment-only reference works, e.g. "#x" against
        // "mailto:a".
        if (base_->opaque_path_ && c != '#') {
          return error::unexpected(ParseError::relative_url_with_cannot_be_a_base_base);
        }
        if (base_->opaque_path_) {
          set_scheme(base_->scheme_);
          url_.path_ = base_->path_;
          url_.opaque_path_ = true;
          url_.query_ = base_->query_;
          // The fragment starts empty. Because c is '#', the fragment state begins on the byte
          // after it.
          url_.fragment_ = std::string();
          state = State::fragment;
        } else if (base_->type_ != SchemeType::file) {
          state = State::relative;
          --pointer;
        } else {
          state = State::file;
          --pointer;
        }
        break;

      case State::special_relative_or_authority:
        if (c == '/' && remaining_after(pointer).starts_with('/')) {
          state = State::special_authority_ignore_slashes;
          ++pointer;
        } else {
          state = State::relative;
          --pointer;
        }
        break;

      case State::path_or_authority:
        if (c == '/') {
          state = State::authority;
        } else {
          state = State::path;
          --pointer;
        }
        break;

      case State::relative:
        // The scheme always comes from the base. A '/', or a '\\' for special schemes, means the
        // reference brings its own path or authority.
        set_scheme(base_->scheme_);
        if (c == '/' || (special() && c == '\\')) {
          state = State::relative_slash;
        } else {
          copy_authority_from_base();
          url_.path_ = base_->path_;
          url_.query_ = base_->query_;
          if (c == '?') {
            url_.query_ = std::string();
            state = State::query;
          } else if (c == '#') {
            url_.fragment_ = std::string();
            state = State::fragment;
          } else if (c != kEof) {
            url_.query_.reset();
            shorten_path();
            state = State::path;
            --pointer;
          }
        }
        break;

      case State::relative_slash:
        if (special() && (c == '/' || c == '\\')) {
          state = State::special_authority_ignore_slashes;
        } else if (c == '/') {
          state = State::authority;
        } else {
          copy_authority_from_base();
          state = State::path;
          --pointer;
        }
        break;

      case State::special_authority_slashes:
        state = State::special_authority_ignore_slashes;
        // Two slashes are expected but not required; e.g. "http:h" still reaches the authority
        // with host "h".
        if (c == '/' && remaining_after(pointer).starts_with('/')) {
          ++pointer;
        } else {
          --pointer;
        }
        break;

      case State::special_authority_ignore_slashes:
        if (c != '/' && c != '\\') {
          state = State::authority;
          --pointer;
        }
        break;

      case State::authority:
        if (c == '@') {
          // A second '@' means the earlier one belonged to the userinfo, so it is restored as
          // "%40" in front of the text after it; e.g. "a@b@h" gives username "a%40b".
          if (at_sign_seen) buffer.insert(0, "%40");
          at_sign_seen = true;
          // The first ':' seen in all userinfo so far starts the password; later colons are
          // encoded into it.
          for (char ch : buffer) {
            if (ch == ':' && !password_token_seen) {
              password_token_seen = true;
              continue;
            }
            append_encoded(password_token_seen ? url_.password_ : url_.username_,
                           static_cast<unsigned char>(ch), EncodeSet::userinfo);
          }
          buffer.clear();
        } else if (c == kEof || c == '/' || c == '?' || c == '#' || (special() && c == '\\')) {
          if (at_sign_seen && buffer.empty()) return error::unexpected(ParseError::empty_host);
          // Rewinds over the buffered text so the host state rereads it; e.g. with buffer "h:80"
          // and pointer on '/', pointer moves back five bytes and the next step lands on 'h'.
          pointer -= static_cast<std::int64_t>(buffer.size()) + 1;
          buffer.clear();
          state = State::host;
        } else {
          const bool backslash = special();
          // Copies up to the next delimiter at once; that delimiter is handled on the next step.
          copy_run(pointer, buffer, [&](unsigned char b) {
            return b == '@' || b == '/' || b == '?' || b == '#' || (backslash && b == '\\');
          });
        }
        break;

      case State::host:
        if (c == ':' && !inside_brackets) {
          // A port with no host, e.g. "//:80", fails for every scheme.
          if (buffer.empty()) return error::unexpected(ParseError::empty_host);
          auto host = parse_host(buffer, !special());
          if (!host) return error::unexpected(host.error());
          url_.host_ = std::move(*host);
          buffer.clear();
          state = State::port;
        } else if (c == kEof || c == '/' || c == '?' || c == '#' || (special() && c == '\\')) {
          --pointer;
          // Only special schemes reject an empty host here; for other schemes the empty buffer
          // goes to parse_host.
          if (special() && buffer.empty()) return error::unexpected(ParseError::empty_host);
          auto host = parse_host(buffer, !special());
          if (!host) return error::unexpected(host.error());
          url_.host_ = std::move(*host);
          buffer.clear();
          state = State::path_start;
        } else if (c == '[' || c == ']') {
          // '[' enters and ']' leaves the bracket state, so in "[::1]:8080" only the colon after
          // ']' starts the port.
          inside_brackets = c == '[';
          buffer.push_back(static_cast<char>(c));
        } else {
          const bool backslash = special();
          const bool copied = copy_run(pointer, buffer, [&](unsigned char b) {
            return b == ':' || b == '[' || b == ']' || b == '/' || b == '?' || b == '#' ||
                   (backslash && b == '\\');
          });
          // A colon inside brackets belongs to the IPv6 address.
          if (!copied) buffer.push_back(static_cast<char>(c));
        }
        break;

      case State::port:
        if (is_digit(c)) {
          buffer.push_back(static_cast<char>(c));
        } else if (c == kEof || c == '/' || c == '?' || c == '#' || (special() && c == '\\')) {
          if (!buffer.empty()) {
            // Checking after each digit keeps the 32-bit sum from overflowing however many digits
            // arrive; e.g. "65536" fails on its last digit, while "0080" gives 80.
            std::uint32_t port = 0;
            for (char digit : buffer) {
              port = port * 10 + static_cast<std::uint32_t>(digit - '0');
              if (port > std::numeric_limits<std::uint16_t>::max()) {
                return error::unexpected(ParseError::invalid_port_number);
              }
            }
            const auto value = static_cast<std::uint16_t>(port);
            if (default_port(url_.type_) == value) {
              url_.port_.reset();
            } else {
              url_.port_ = value;
            }
            buffer.clear();
          }
          state = State::path_start;
          --pointer;
        } else {
          // Any other byte in the port fails, e.g. the 'a' in "h:8a".
          return error::unexpected(ParseError::invalid_port_number);
        }
        break;

      case State::file:
        // File URLs start with an empty host; a file base may replace it below.
        set_scheme("file");
        url_.host_ = Host::empty();
        if (c == '/' || c == '\\') {
          state = State::file_slash;
        } else if (base_ != nullptr && base_->type_ == SchemeType::file) {
          url_.host_ = base_->host_;
          url_.path_ = base_->path_;
          url_.query_ = base_->query_;
          if (c == '?') {
            url_.query_ = std::string();
            state = State::query;
          } else if (c == '#') {
            url_.fragment_ = std::string();
            state = State::fragment;
          } else if (c != kEof) {
            url_.query_.reset();
            // A reference that starts with a drive letter, e.g. "C:/x", clears the base path
            // instead of shortening it.
            if (!starts_with_windows_drive_letter(
                    std::string_view(input_).substr(static_cast<std::size_t>(pointer)))) {
              shorten_path();
            } else {
              url_.path_.clear();
            }
            state = State::path;
            --pointer;
          }
        } else {
          state = State::path;
          --pointer;
        }
        break;

      case State::file_slash:
        if (c == '/' || c == '\\') {
          state = State::file_host;
        } else {
          if (base_ != nullptr && base_->type_ == SchemeType::file) {
            url_.host_ = base_->host_;
            const std::string_view rest =
                c == kEof ? std::string_view()
                          : std::string_view(input_).substr(static_cast<std::size_t>(pointer));
            if (!starts_with_windows_drive_letter(rest) &&
                first_segment_is_drive_letter(base_->path_)) {
              url_.path_ += std::string_view(base_->path_).substr(0, 3);
            }
          }
          state = State::path;
          --pointer;
        }
        break;

      case State::file_host:
        if (c == kEof || c == '/' || c == '\\' || c == '?' || c == '#') {
          --pointer;
          if (is_windows_drive_letter(buffer)) {
            // The buffer is kept: it becomes the first path segment.
            state = State::path;
          } else if (buffer.empty()) {
            url_.host_ = Host::empty();
            state = State::path_start;
          } else {
            auto host = parse_host(buffer, !special());
            if (!host) return error::unexpected(host.error());
            // A file host written as "localhost" is stored as the empty host.
            if (host->kind() == HostKind::domain && host->text() == "localhost") {
              url_.host_ = Host::empty();
            } else {
              url_.host_ = std::move(*host);
            }
            buffer.clear();
            state = State::path_start;
          }
        } else {
          buffer.push_back(static_cast<char>(c));
        }
        break;

      case State::path_start:
        if (special()) {
          state = State::path;
          // Special schemes always go on to the path; a leading '/' or '\\' is taken as the
          // separator, and any other byte is read again.
          if (c != '/' && c != '\\') --pointer;
        } else if (c == '?') {
          url_.query_ = std::string();
          state = State::query;
        } else if (c == '#') {
          url_.fragment_ = std::string();
          state = State::fragment;
        } else if (c != kEof) {
          state = State::path;
          // For other schemes '/' is consumed; at kEof nothing follows and the path stays empty.
          if (c != '/') --pointer;
        }
        break;

      case State::path:
        if (c == kEof || c == '/' || (special() && c == '\\') || c == '?' || c == '#') {
          // slash tells whether more segments follow. A ".." or "." at the end leaves an empty
          // last segment, e.g. "/a/b/.." gives "/a/" and "/a/." gives "/a/", while "/a/./b" gives
          // "/a/b".
          const bool slash = c == '/' || (special() && c == '\\');
          if (is_double_dot(buffer)) {
            shorten_path();
            if (!slash) append_segment("");
          } else if (is_single_dot(buffer) && !slash) {
            append_segment("");
          } else if (!is_single_dot(buffer)) {
            // A drive letter as the first segment of a file path is normalised, e.g. "C|" becomes
            // "C:".
            if (is_file() && url_.path_.empty() && is_windows_drive_letter(buffer)) {
              buffer[1] = ':';
            }
            append_segment(buffer);
          }
          buffer.clear();
          if (c == '?') {
            url_.query_ = std::string();
            state = State::query;
          } else if (c == '#') {
            url_.fragment_ = std::string();
            state = State::fragment;
          }
        } else if (!copy_plain_run(pointer, buffer, EncodeSet::path, true, true)) {
          // copy_plain_run copied nothing, so this byte is in the path set and is encoded on its
          // own.
          append_encoded(buffer, static_cast<unsigned char>(c), EncodeSet::path);
        }
        break;

      case State::opaque_path:
        if (c == '?') {
          url_.query_ = std::string();
          state = State::query;
        } else if (c == '#') {
          url_.fragment_ = std::string();
          state = State::fragment;
        } else if (c == ' ') {
          // A space is encoded only when '?' or '#' comes right after it; elsewhere it is kept as
          // is.
          const int next = at(pointer + 1);
          url_.path_ += next == '?' || next == '#' ? "%20" : " ";
        } else if (c != kEof) {
          append_encoded(url_.path_, static_cast<unsigned char>(c), EncodeSet::c0_control);
        }
        break;

      case State::query:
        if (c == '#') {
          url_.fragment_ = std::string();
          state = State::fragment;
        } else if (c != kEof) {
          // The special query set also encodes the single quote.
          const EncodeSet set = special() ? EncodeSet::special_query : EncodeSet::query;
          // query_ was set to an empty string on entry to this state, so dereferencing it here is
          // valid.
          if (!copy_plain_run(pointer, *url_.query_, set, false, true)) {
            append_encoded(*url_.query_, static_cast<unsigned char>(c), set);
          }
        }
        break;

      case State::fragment:
        // The fragment runs to the end of the input; a later '#' is copied like any other byte.
        if (c != kEof &&
            !copy_plain_run(pointer, *url_.fragment_, EncodeSet::fragment, false, false)) {
          append_encoded(*url_.fragment_, static_cast<unsigned char>(c), EncodeSet::fragment);
        }
        break;
    }
    if (pointer >= static_cast<std::int64_t>(input_.size())) break;
  }
  return std::move(url_);
}

ParseResult<Url> parse(std::string_view input, const Url* base) {
  // Input longer than the largest 32-bit unsigned value fails before it is preprocessed.
  if (input.size() > std::numeric_limits<std::uint32_t>::max()) {
    return error::unexpected(ParseError::overflow);
  }
  return Parser(input, base).run();
}

}  // namespace url
