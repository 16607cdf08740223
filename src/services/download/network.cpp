#include "services/download/network.h"

#include <curl/curl.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <mutex>
#include <string_view>
#include <system_error>
#include <thread>
#include <unordered_map>

#include "error/codes.h"
#include "services/download/address.h"

namespace services::download {
namespace {

constexpr std::uint64_t kMaxReservation = std::uint64_t{256} << 20;

struct Transfer {
  Transfer(HttpsClient c, std::uint64_t l, Completion d)
      : client(std::move(c)), limit(l), done(std::move(d)) {}

  HttpsClient client;
  std::uint64_t limit = 0;
  Completion done;

  long status = 0;
  bool head_complete = false;
  std::optional<std::string> location;
  std::vector<std::uint8_t> body;
  std::optional<error::CommandError> failure;

  CURL* easy() const { return static_cast<CURL*>(client.handle()); }

  error::Result<Response> outcome(CURLcode code) {
    if (failure) return error::fail(std::move(*failure));
    if (head_complete && status != 200) return Response{status, std::move(location), {}};
    if (head_complete && code == CURLE_OK) return Response{status, std::nullopt, std::move(body)};
    if (!head_complete) {
      return error::fail(error::code::DOWNLOAD_FAILED,
                         "error sending request for url (" + client.url() + ")");
    }
    return error::fail(error::code::DOWNLOAD_FAILED,
                       std::string_view("error decoding response body"));
  }
};

bool starts_with_ignoring_case(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    const char c = text[i] >= 'A' && text[i] <= 'Z' ? static_cast<char>(text[i] + 32) : text[i];
    if (c != prefix[i]) return false;
  }
  return true;
}

std::string_view trim_whitespace(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

// The end of a final response head: decide whether its body is read at all.
bool accept_head(Transfer& transfer) {
  curl_easy_getinfo(transfer.easy(), CURLINFO_RESPONSE_CODE, &transfer.status);
  // Interim responses (100 Continue, 103 Early Hints) are followed by the real one.
  if (transfer.status >= 100 && transfer.status < 200 && transfer.status != 101) return true;
  transfer.head_complete = true;
  if (transfer.status != 200) return false;  // handed back without its body
  curl_off_t declared = -1;
  curl_easy_getinfo(transfer.easy(), CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &declared);
  if (declared >= 0 && static_cast<std::uint64_t>(declared) > transfer.limit) {
    transfer.failure.emplace(error::code::DOWNLOAD_TOO_LARGE,
                             "Theme response exceeds the allowed size.");
    return false;
  }
  // Reserved once, so the buffer never moves. Without a declared length the limit is reserved:
  // a growing buffer would hold its old and new copies at once (up to twice the limit), while
  // reserved pages that no byte reaches are address space only, never resident memory.
  // Past a bound no caller comes near, the buffer grows as the bytes arrive instead.
  const std::uint64_t wanted =
      declared >= 0 ? static_cast<std::uint64_t>(declared) : transfer.limit;
  transfer.body.reserve(static_cast<std::size_t>(std::min(wanted, kMaxReservation)));
  return true;
}

std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user) {
  auto& transfer = *static_cast<Transfer*>(user);
  const std::size_t length = size * count;
  const std::string_view line(data, length);
  // Trailers of a chunked body arrive here too, after the head: they are skipped.
  if (transfer.head_complete) return length;
  if (starts_with_ignoring_case(line, "http/")) {
    transfer.location.reset();
  } else if (line == "\r\n" || line == "\n") {
    if (!accept_head(transfer)) return CURL_WRITEFUNC_ERROR;
  } else if (!transfer.location && starts_with_ignoring_case(line, "location:")) {
    transfer.location = std::string(trim_whitespace(line.substr(9)));
  }
  return length;
}

std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
  auto& transfer = *static_cast<Transfer*>(user);
  const std::size_t length = size * count;
  const std::uint64_t held = transfer.body.size();
  if (length > std::numeric_limits<std::uint64_t>::max() - held) {
    transfer.failure.emplace(error::code::DOWNLOAD_TOO_LARGE, "Theme response size overflowed.");
    return CURL_WRITEFUNC_ERROR;
  }
  if (held + length > transfer.limit) {
    transfer.failure.emplace(error::code::DOWNLOAD_TOO_LARGE,
                             "Theme response exceeds the allowed size.");
    return CURL_WRITEFUNC_ERROR;
  }
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(data);
  transfer.body.insert(transfer.body.end(), bytes, bytes + length);
  return length;
}

// No socket is opened towards an address that was not checked for this hop.
curl_socket_t on_open_socket(void* user, curlsocktype, curl_sockaddr* address) {
  const auto& transfer = *static_cast<const Transfer*>(user);
  const auto peer = address_of(&address->addr);
  if (!peer || !transfer.client.allows(*peer)) return CURL_SOCKET_BAD;
  return socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
}

// Checked again once connected, before anything is sent: the peer must be a checked address.
int on_connected(void* user, char* primary_ip, char*, int, int) {
  const auto& transfer = *static_cast<const Transfer*>(user);
  const auto peer = address_from_numeric_text(primary_ip);
  return peer && transfer.client.allows(*peer) ? CURL_PREREQFUNC_OK : CURL_PREREQFUNC_ABORT;
}

bool attach(Transfer& transfer) {
  CURL* easy = transfer.easy();
  bool ok = true;
  const auto set = [&](CURLoption option, auto value) {
    ok = ok && curl_easy_setopt(easy, option, value) == CURLE_OK;
  };
  set(CURLOPT_PRIVATE, &transfer);
  set(CURLOPT_HEADERFUNCTION, &on_header);
  set(CURLOPT_HEADERDATA, &transfer);
  set(CURLOPT_WRITEFUNCTION, &on_body);
  set(CURLOPT_WRITEDATA, &transfer);
  set(CURLOPT_OPENSOCKETFUNCTION, &on_open_socket);
  set(CURLOPT_OPENSOCKETDATA, &transfer);
  set(CURLOPT_PREREQFUNCTION, &on_connected);
  set(CURLOPT_PREREQDATA, &transfer);
  return ok;
}

}  // namespace

struct Network::Impl {
  CURLM* multi = nullptr;
  std::mutex mutex;
  std::vector<std::unique_ptr<Transfer>> incoming;               // guarded by mutex
  bool stopping = false;                                         // guarded by mutex
  std::unordered_map<CURL*, std::unique_ptr<Transfer>> running;  // network thread only
  std::thread thread;

  void start_incoming();
  void finish_done();
  void loop();
  void finish(std::unique_ptr<Transfer> transfer, CURLcode code) {
    auto done = std::move(transfer->done);
    auto outcome = transfer->outcome(code);
    transfer.reset();  // the hop's connection and client end before the caller continues
    done(std::move(outcome));
  }
};

void Network::Impl::start_incoming() {
  std::vector<std::unique_ptr<Transfer>> batch;
  {
    const std::lock_guard lock(mutex);
    batch.swap(incoming);
  }
  for (auto& transfer : batch) {
    CURL* easy = transfer->easy();
    if (!attach(*transfer) || curl_multi_add_handle(multi, easy) != CURLM_OK) {
      finish(std::move(transfer), CURLE_FAILED_INIT);
      continue;
    }
    running.emplace(easy, std::move(transfer));
  }
}

void Network::Impl::finish_done() {
  int left = 0;
  while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
    if (message->msg != CURLMSG_DONE) continue;
    CURL* easy = message->easy_handle;
    const CURLcode code = message->data.result;
    curl_multi_remove_handle(multi, easy);
    auto found = running.find(easy);
    if (found == running.end()) continue;
    auto transfer = std::move(found->second);
    running.erase(found);
    finish(std::move(transfer), code);
  }
}

void Network::Impl::loop() {
  for (;;) {
    {
      const std::lock_guard lock(mutex);
      if (stopping) break;
    }
    start_incoming();
    int active = 0;
    curl_multi_perform(multi, &active);
    finish_done();
    curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
  }
  for (auto& [easy, transfer] : running) {
    curl_multi_remove_handle(multi, easy);
    finish(std::move(transfer), CURLE_ABORTED_BY_CALLBACK);
  }
  running.clear();
  std::vector<std::unique_ptr<Transfer>> unstarted;
  {
    const std::lock_guard lock(mutex);
    unstarted.swap(incoming);
  }
  for (auto& transfer : unstarted) finish(std::move(transfer), CURLE_ABORTED_BY_CALLBACK);
}

Network::Network(Unstarted) : impl_(std::make_unique<Impl>()) {
  curl_global_init(CURL_GLOBAL_DEFAULT);
  impl_->multi = curl_multi_init();
  // Every hop has a connection of its own: nothing is multiplexed onto another hop's connection.
  curl_multi_setopt(impl_->multi, CURLMOPT_PIPELINING, CURLPIPE_NOTHING);
}

// Once the delegated constructor has finished, a throw here still runs the destructor.
Network::Network() : Network(Unstarted{}) {
  if (auto started = start_thread(); !started) {
    throw std::system_error(started.error(), "cannot create the network thread");
  }
}

error::Expected<std::unique_ptr<Network>, std::string> Network::start() {
  std::unique_ptr<Network> network(new Network(Unstarted{}));
  if (auto started = network->start_thread(); !started) {
    return error::unexpected(started.error().message());
  }
  return network;
}

error::Expected<error::Unit, std::error_code> Network::start_thread() {
  try {
    impl_->thread = std::thread([impl = impl_.get()] { impl->loop(); });
  } catch (const std::system_error& failure) {
    return error::unexpected(failure.code());
  }
  return error::Unit{};
}

Network::~Network() {
  {
    const std::lock_guard lock(impl_->mutex);
    impl_->stopping = true;
  }
  curl_multi_wakeup(impl_->multi);
  if (impl_->thread.joinable()) impl_->thread.join();
  curl_multi_cleanup(impl_->multi);
  curl_global_cleanup();
}

void Network::send(HttpsClient client, std::uint64_t limit, Completion done) {
  auto transfer = std::make_unique<Transfer>(std::move(client), limit, std::move(done));
  {
    const std::lock_guard lock(impl_->mutex);
    impl_->incoming.push_back(std::move(transfer));
  }
  curl_multi_wakeup(impl_->multi);
}

}  // namespace services::download
