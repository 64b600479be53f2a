#include "core/store/open_marker.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <system_error>

#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kavrel {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kInUse = ".in-use-";

std::string HostName() {
  char name[256] = {};
  if (::gethostname(name, sizeof name - 1) != 0) return "localhost";
  return name;
}

std::string UserName() {
  if (const passwd* entry = ::getpwuid(::getuid()); entry != nullptr && entry->pw_name != nullptr)
    return entry->pw_name;
  const char* user = std::getenv("USER");
  return user != nullptr ? user : "";
}

std::string Now() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  ::localtime_r(&now, &local);
  char text[32] = {};
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &local);
  return text;
}

// The marker name's prefix for a data set file: its own name and ".in-use-".
std::string Prefix(const std::string& datasetFile) {
  return fs::path(datasetFile).filename().string() + std::string(kInUse);
}

bool ProcessGone(long pid) {
  return pid > 0 && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

// The markers this process holds, for a signal that ends it: fixed slots the handler can read
// without allocating.
constexpr std::size_t kMarkerSlots = 16;
constexpr std::size_t kMarkerPathLength = 4096;
std::array<std::array<char, kMarkerPathLength>, kMarkerSlots> markerPaths{};
std::array<std::atomic<bool>, kMarkerSlots> markerUsed{};

int Remember(const std::string& path) {
  if (path.size() >= kMarkerPathLength) return -1;
  for (std::size_t k = 0; k < kMarkerSlots; ++k) {
    bool expected = false;
    if (!markerUsed[k].load() && markerUsed[k].compare_exchange_strong(expected, true)) {
      std::memcpy(markerPaths[k].data(), path.c_str(), path.size() + 1);
      return static_cast<int>(k);
    }
  }
  return -1;
}

void Forget(int slot) {
  if (slot >= 0) markerUsed[static_cast<std::size_t>(slot)].store(false);
}

extern "C" void RemoveMarkersAndEnd(int signal) {
  for (std::size_t k = 0; k < kMarkerSlots; ++k) {
    if (markerUsed[k].load()) ::unlink(markerPaths[k].data());
  }
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

// A marker's text: read only from a regular file (never through a link, never blocking on a
// pipe), at most a few kilobytes.
bool ReadMarkerText(const fs::path& path, std::string& text) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat info {};
  const bool regular = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
  if (regular) {
    char buffer[4096];
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got > 0) text.assign(buffer, static_cast<std::size_t>(got));
  }
  ::close(fd);
  return regular;
}

OpenHolder ReadMarker(const std::string& text) {
  OpenHolder holder;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(start, end - start);
    start = end + 1;
    const auto equals = line.find('=');
    if (equals == std::string::npos) continue;
    const std::string key = line.substr(0, equals);
    const std::string value = line.substr(equals + 1);
    if (key == "program") holder.Program = value;
    if (key == "user") holder.User = value;
    if (key == "host") holder.Host = value;
    if (key == "since") holder.Since = value;
    if (key == "pid") holder.Pid = std::strtol(value.c_str(), nullptr, 10);
  }
  return holder;
}

}  // namespace

OpenMarker::OpenMarker(const std::string& datasetFile, const std::string& program) {
  const fs::path dataset(datasetFile);
  const fs::path path = dataset.parent_path() / (Prefix(datasetFile) + HostName() + "-" +
                                                 std::to_string(static_cast<long>(::getpid())));
  // Only ever a new regular file: whatever already stands at the name (a link planted there, a
  // pipe, a marker left by an earlier process of the same number) is never written through.
  const int flags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
  int fd = ::open(path.c_str(), flags, 0644);
  if (fd < 0 && errno == EEXIST) {
    struct stat info {};
    std::string text;
    // A regular file of this host and process number is a marker nobody holds any more.
    if (::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ReadMarkerText(path, text)) {
      const OpenHolder old = ReadMarker(text);
      if (old.Host == HostName() && old.Pid == static_cast<long>(::getpid()) &&
          ::unlink(path.c_str()) == 0) {
        fd = ::open(path.c_str(), flags, 0644);
      }
    }
    if (fd < 0) {
      problem_ = "Something other than an open marker stands at " + path.string() +
                 "; no marker was written";
      return;
    }
  }
  if (fd < 0) return;  // a folder without write access: the marker informs, it does not lock
  const std::string text = "program=" + program + "\nuser=" + UserName() + "\nhost=" + HostName() +
                           "\npid=" + std::to_string(::getpid()) + "\nsince=" + Now() + '\n';
  const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  ::close(fd);
  if (!written) {
    ::unlink(path.c_str());
    return;
  }
  path_ = path.string();
  slot_ = Remember(path_);
}

OpenMarker::~OpenMarker() {
  if (path_.empty()) return;
  Forget(slot_);
  ::unlink(path_.c_str());
}

void RemoveMarkersOnSignals() {
  struct sigaction action {};
  action.sa_handler = RemoveMarkersAndEnd;
  sigemptyset(&action.sa_mask);
  for (const int signal : {SIGTERM, SIGHUP, SIGINT, SIGQUIT}) {
    struct sigaction previous {};
    // A signal the caller ignores (nohup) stays ignored.
    if (::sigaction(signal, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN) continue;
    ::sigaction(signal, &action, nullptr);
  }
}

std::vector<OpenHolder> OtherHolders(const std::string& datasetFile) {
  std::vector<OpenHolder> holders;
  fs::path folder = fs::path(datasetFile).parent_path();
  if (folder.empty()) folder = ".";
  const std::string prefix = Prefix(datasetFile);
  const std::string host = HostName();
  std::error_code error;
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    const std::string name = it->path().filename().string();
    if (name.rfind(prefix, 0) != 0) continue;
    std::string text;
    if (!ReadMarkerText(it->path(), text)) continue;  // no regular file: no marker of ours
    OpenHolder holder = ReadMarker(text);
    if (holder.Host == host && holder.Pid == static_cast<long>(::getpid())) continue;
    if (holder.Host == host && ProcessGone(holder.Pid)) {
      std::error_code ignored;
      fs::remove(it->path(), ignored);
      continue;
    }
    if (holder.Program.empty()) holder.Program = "another Kavrel program";
    holders.push_back(std::move(holder));
  }
  return holders;
}

std::string HoldersText(const std::vector<OpenHolder>& holders) {
  std::string text;
  for (const OpenHolder& holder : holders) {
    if (!text.empty()) text += " and ";
    text += holder.Program;
    if (!holder.User.empty()) text += " of " + holder.User;
    if (!holder.Host.empty()) text += " on " + holder.Host;
    if (holder.Pid > 0) text += " (process " + std::to_string(holder.Pid) + ")";
    if (!holder.Since.empty()) text += " since " + holder.Since;
  }
  return text;
}

}  // namespace kavrel
