/*
 * Runs one theme download hop by hop. fetch_limited creates a shared Download, and start checks
 * the first URL. Each hop then goes request, client_for_url for a pinned client, send on the
 * network thread, then respond. respond either finishes or calls redirect, which checks the new
 * URL and starts the next request. Every asynchronous callback holds a shared pointer to the
 * Download, which keeps it alive until finish hands the single result to a worker.
 */
#include "services/download.h"

#include <memory>
#include <string_view>
#include <utility>

#include "error/codes.h"
#include "runtime/runtime.h"
#include "security/url_policy.h"
#include "services/download/resolver.h"
#include "services/download/status_text.h"
#include "url/url.h"

namespace services::download {
namespace {

// hop_ counts redirects already followed, and a redirect received when it equals 3 fails. So the
// first request plus three redirects is the most allowed: 0 to 1 to 2 to 3, and the fourth 3xx is
// refused.
constexpr int kLastHop = 3;

using Resolution = error::Expected<std::vector<url::IpAddress>, std::string>;

// A Location value must be visible ASCII or horizontal tabs before it is read as text at all.
bool is_header_text(std::string_view value) {
  for (const char c : value) {
    const auto byte = static_cast<unsigned char>(c);
    // Tab (9) and bytes 32 to 126 pass; any other control byte, DEL (127) or a byte above 127
    // rejects the whole value.
    if (byte != '\t' && (byte < 32 || byte > 126)) return false;
  }
  return true;
}

// Turns a lookup into a client whose host name resolves only to the looked-up addresses; a failed
// lookup and an empty address list both become DNS_LOOKUP_FAILED.
error::Result<HttpsClient> pinned_client(const url::Url& url, const std::string& host,
                                         Resolution resolution) {
  if (!resolution)
    return error::fail(error::code::DNS_LOOKUP_FAILED, std::move(resolution.error()));
  if (resolution->empty()) {
    return error::fail(error::code::DNS_LOOKUP_FAILED,
                       std::string_view("Theme host did not resolve to an address."));
  }
  // The first refused address ends the hop even when others are public: nothing is sent.
  for (const auto& address : *resolution) {
    if (auto allowed = security::url_policy::validate_public_ip(address); !allowed) {
      return error::fail(allowed.error());
    }
  }
  return HttpsClient::build(url.href(), host, std::move(*resolution));
}

// Must be owned by a shared_ptr before start is called, because each asynchronous step captures
// shared_from_this to stay alive until its callback runs.
class Download : public std::enable_shared_from_this<Download> {
 public:
  Download(runtime::Runtime& runtime, Network& network, std::uint64_t limit,
           std::move_only_function<void(error::Result<Body>)> done)
      : runtime_(runtime), network_(network), limit_(limit), done_(std::move(done)) {}

  void start(const std::string& text) {
    auto url = security::url_policy::validate_public_https_url(text);
    if (!url) return finish(error::fail(url.error()));
    // current_ also becomes the base that relative Location values are resolved against.
    current_.emplace(std::move(*url));
    request();
  }

 private:
  void request() {
    client_for_url(runtime_, *current_,
                   [self = shared_from_this()](error::Result<HttpsClient> client) {
                     if (!client) return self->finish(error::fail(client.error()));
                     self->send(std::move(*client));
                   });
  }

  void send(HttpsClient client) {
    network_.send(std::move(client), limit_,
                  [self = shared_from_this()](error::Result<Response> response) {
                    // Off the network thread at once: it drives every other download.
                    self->runtime_.spawn([self, response = std::move(response)]() mutable {
                      self->respond(std::move(response));
                    });
                  });
  }

  void respond(error::Result<Response> response) {
    if (!response) return finish(error::fail(response.error()));
    const long status = response->status;
    // Any 3xx goes to redirect, even one without a Location; a non-200 response arrives without
    // its body, so only status and location matter here.
    if (status >= 300 && status <= 399) return redirect(std::move(response->location));
    if (status == 200) {
      // A 200 with zero bytes fails, so a success always carries between 1 and limit bytes.
      if (response->body.empty()) {
        return finish(error::fail(error::code::EMPTY_DOWNLOAD,
                                  std::string_view("Theme server returned an empty response.")));
      }
      return finish(std::move(response->body));
    }
    finish(error::fail(error::code::DOWNLOAD_HTTP_ERROR,
                       "Theme server returned HTTP " + status_text(status) + "."));
  }

  void redirect(std::optional<std::string> location) {
    if (hop_ == kLastHop) {
      return finish(error::fail(error::code::TOO_MANY_REDIRECTS,
                                std::string_view("Theme download exceeded the redirect limit.")));
    }
    if (!location) {
      return finish(error::fail(error::code::INVALID_REDIRECT,
                                std::string_view("Redirect is missing a Location header.")));
    }
    if (!is_header_text(*location)) {
      return finish(error::fail(error::code::INVALID_REDIRECT,
                                std::string_view("failed to convert header to a str")));
    }
    // A relative Location such as "/a.json" is resolved against the current URL; an absolute one
    // replaces it.
    auto target = url::parse(*location, &*current_);
    if (!target)
      return finish(error::fail(error::code::INVALID_REDIRECT, url::message(target.error())));
    // The resolved target is serialized and checked by the same URL rule as the starting URL
    // before any request is made to it.
    auto next = security::url_policy::validate_public_https_url(target->href());
    if (!next) return finish(error::fail(next.error()));
    *current_ = std::move(*next);
    ++hop_;
    request();
  }

  // done_ is moved out, so it can run only once; it is spawned so that done never runs on the
  // network thread or inside the caller of start.
  void finish(error::Result<Body> result) {
    runtime_.spawn([done = std::move(done_), result = std::move(result)]() mutable {
      done(std::move(result));
    });
  }

  runtime::Runtime& runtime_;
  Network& network_;
  const std::uint64_t limit_;
  std::move_only_function<void(error::Result<Body>)> done_;
  std::optional<url::Url> current_;  // only the current URL is kept; earlier ones are dropped
  int hop_ = 0;
};

}  // namespace

void fetch_limited(runtime::Runtime& runtime, Network& network, std::string url,
                   std::uint64_t limit, std::move_only_function<void(error::Result<Body>)> done) {
  // The temporary shared_ptr is the only owner until the first callback captures it; if start
  // fails at once, finish has already moved done_ into a spawned task.
  std::make_shared<Download>(runtime, network, limit, std::move(done))->start(url);
}

void client_for_url(runtime::Runtime& runtime, const url::Url& url,
                    std::move_only_function<void(error::Result<HttpsClient>)> done) {
  // The URL rule lets only URLs with a host through.
  const url::Host& host = *url.parsed_host();
  // A literal address needs no lookup: the client connects to it directly, with no pinned name and
  // that one address allowed.
  if (host.kind() == url::HostKind::ipv4 || host.kind() == url::HostKind::ipv6) {
    // The URL rule has already passed a literal address through the address filter.
    const url::IpAddress literal = host.kind() == url::HostKind::ipv4
                                       ? url::IpAddress(host.ipv4_address())
                                       : url::IpAddress(host.ipv6_address());
    // Spawned rather than called directly, so done runs on a worker here as it does in the name
    // branch.
    runtime.spawn([done = std::move(done),
                   client = HttpsClient::build(url.href(), std::nullopt, {literal})]() mutable {
      done(std::move(client));
    });
    return;
  }
  // The parser's ASCII form, kept exactly: a trailing dot stays.
  const std::string& name = host.text();
  // The lookup blocks, so it runs on the blocking pool; url and name are copied into the
  // completion because it runs after this function returns.
  runtime.spawn_blocking<Resolution>(
      [name] { return resolve_host(name); },
      [url = url, name,
       done = std::move(done)](error::Expected<Resolution, runtime::JobFailure> job) mutable {
        // A job that failed to run at all is reported the same way as a failed lookup.
        if (!job) return done(error::fail(error::code::DNS_LOOKUP_FAILED, job.error().describe()));
        done(pinned_client(url, name, std::move(*job)));
      });
}

}  // namespace services::download
