#include "cli/process_setup.h"

#include "output/cleanup_on_signal.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <shellapi.h>  // after windows.h, which it needs
#else
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#endif

namespace tavrix::cli {

#ifdef _WIN32
std::vector<std::string> command_line_arguments(int, char**) {
  std::vector<std::string> arguments;
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (wide == nullptr) return arguments;
  for (int i = 0; i < count; ++i) {
    const int size = WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, nullptr, 0, nullptr, nullptr);
    std::string argument(static_cast<std::size_t>(size > 0 ? size - 1 : 0), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, argument.data(), size, nullptr, nullptr);
    arguments.push_back(argument);
  }
  LocalFree(wide);
  return arguments;
}

bool is_terminal(std::FILE* stream) {
  return _isatty(_fileno(stream)) != 0;
}

bool prepare_process() {
  // A standard handle that the caller left invalid gets NUL, so that console text never goes
  // to a handle of the run's own.
  bool input_closed = false;
  const struct {
    DWORD id;
    std::FILE* stream;
    const char* mode;
  } standard[] = {{STD_INPUT_HANDLE, stdin, "rb"},
                  {STD_OUTPUT_HANDLE, stdout, "wb"},
                  {STD_ERROR_HANDLE, stderr, "wb"}};
  for (const auto& handle : standard) {
    const HANDLE current = GetStdHandle(handle.id);
    if (current == nullptr || current == INVALID_HANDLE_VALUE) {
      input_closed = input_closed || handle.stream == stdin;
      std::freopen("NUL", handle.mode, handle.stream);
    }
  }
  cleanup_on_signal::install();
  // Console text ends its lines with CR LF already; text mode would make them CR CR LF.
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  return input_closed;
}
#else
std::vector<std::string> command_line_arguments(int argc, char** argv) {
  return std::vector<std::string>(argv, argv + argc);
}

bool is_terminal(std::FILE* stream) {
  return isatty(fileno(stream)) != 0;
}

bool prepare_process() {
  // Descriptors 0, 1 and 2 are the standard streams; one that the caller closed would be
  // taken by the next file opened, and progress dots written to standard output would land in
  // the raster. Each closed one is opened on /dev/null first.
  bool input_closed = false;
  for (int descriptor = 0; descriptor <= 2; ++descriptor) {
    if (fcntl(descriptor, F_GETFD) != -1 || errno != EBADF) continue;
    input_closed = input_closed || descriptor == 0;
    const int opened = open("/dev/null", O_RDWR);
    if (opened >= 0 && opened != descriptor) {
      dup2(opened, descriptor);
      close(opened);
    }
  }
  // A closed pipe on standard output, or a file-size limit, must show up as a failed write
  // that the run can clean up after, not as a signal that kills it with temporaries left.
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
  // Ctrl-C, SIGTERM and SIGHUP remove the run's temporaries before ending it.
  cleanup_on_signal::install();
  return input_closed;
}
#endif

}  // namespace tavrix::cli
