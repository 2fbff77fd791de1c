// libzip, loaded at its first call rather than when a tool starts. Debian's libzip brings
// libcrypto and libbz2 with it, bound at once: about a millisecond at each start, paid even
// by a listing of a plain directory that never calls libzip. LoadLibzip comes before the
// first call; where the library cannot be loaded the tool fails as for any other error, its
// work files removed. These are the calls the tools (and their tests) make, each passed on
// to the loaded library.
#include "ziplib/libzip_on_demand.h"

#include <dlfcn.h>
#include <zip.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace zipnav::ziplib {

namespace {

// libzip 1.x keeps this soname: its functions keep their types across the versions.
static_assert(LIBZIP_VERSION_MAJOR == 1);
constexpr const char* kLibrary = "libzip.so.4";

struct Loaded {
  void* handle = nullptr;
  std::string why;  // when there is no handle
};

const Loaded& Library() {
  static const Loaded library = [] {
    Loaded loaded;
    loaded.handle = dlopen(kLibrary, RTLD_NOW | RTLD_LOCAL);
    if (!loaded.handle) loaded.why = dlerror();
    return loaded;
  }();
  return library;
}

}  // namespace

dos::Result<void> LoadLibzip() {
  const Loaded& library = Library();
  if (library.handle) return {};
  return dos::Failure{std::string("cannot load ") + kLibrary + ": " + library.why};
}

}  // namespace zipnav::ziplib

namespace {

// Reached only after LoadLibzip succeeded, through a function of libzip 1.x itself: a
// library without it is no libzip 1.x, and no clean-up can be promised.
template <typename Function>
Function Find(const char* name) {
  void* handle = zipnav::ziplib::Library().handle;
  void* symbol = handle ? dlsym(handle, name) : nullptr;
  if (!symbol) {
    std::fprintf(stderr, "libzip has no %s\n", name);
    std::abort();
  }
  return reinterpret_cast<Function>(symbol);
}

}  // namespace

// Each function as zip.h declares it, its body a call of the library's own.
#define ZIPNAV_FORWARD(name, params, ...)                                   \
  auto name params -> decltype(name(__VA_ARGS__)) {                         \
    static const auto function = Find<decltype(&name)>(#name);              \
    return function(__VA_ARGS__);                                           \
  }

extern "C" {

ZIPNAV_FORWARD(zip_open, (const char* path, int flags, int* error), path, flags, error)
ZIPNAV_FORWARD(zip_close, (zip_t * zip), zip)
ZIPNAV_FORWARD(zip_discard, (zip_t * zip), zip)
ZIPNAV_FORWARD(zip_strerror, (zip_t * zip), zip)
ZIPNAV_FORWARD(zip_get_num_entries, (zip_t * zip, zip_flags_t flags), zip, flags)
ZIPNAV_FORWARD(zip_get_name, (zip_t * zip, zip_uint64_t index, zip_flags_t flags), zip, index,
               flags)
ZIPNAV_FORWARD(zip_get_archive_comment, (zip_t * zip, int* length, zip_flags_t flags), zip,
               length, flags)
ZIPNAV_FORWARD(zip_stat_init, (zip_stat_t * stat), stat)
ZIPNAV_FORWARD(zip_stat_index,
               (zip_t * zip, zip_uint64_t index, zip_flags_t flags, zip_stat_t* stat), zip,
               index, flags, stat)
ZIPNAV_FORWARD(zip_compression_method_supported, (zip_int32_t method, int compress), method,
               compress)
ZIPNAV_FORWARD(zip_fopen_index, (zip_t * zip, zip_uint64_t index, zip_flags_t flags), zip,
               index, flags)
ZIPNAV_FORWARD(zip_fread, (zip_file_t * file, void* buffer, zip_uint64_t length), file, buffer,
               length)
ZIPNAV_FORWARD(zip_fclose, (zip_file_t * file), file)
ZIPNAV_FORWARD(zip_file_get_error, (zip_file_t * file), file)
ZIPNAV_FORWARD(zip_file_add,
               (zip_t * zip, const char* name, zip_source_t* source, zip_flags_t flags), zip,
               name, source, flags)
ZIPNAV_FORWARD(zip_file_replace,
               (zip_t * zip, zip_uint64_t index, zip_source_t* source, zip_flags_t flags), zip,
               index, source, flags)
ZIPNAV_FORWARD(zip_file_rename,
               (zip_t * zip, zip_uint64_t index, const char* name, zip_flags_t flags), zip,
               index, name, flags)
ZIPNAV_FORWARD(zip_delete, (zip_t * zip, zip_uint64_t index), zip, index)
ZIPNAV_FORWARD(zip_dir_add, (zip_t * zip, const char* name, zip_flags_t flags), zip, name, flags)
ZIPNAV_FORWARD(zip_file_set_mtime,
               (zip_t * zip, zip_uint64_t index, time_t mtime, zip_flags_t flags), zip, index,
               mtime, flags)
ZIPNAV_FORWARD(zip_file_set_dostime,
               (zip_t * zip, zip_uint64_t index, zip_uint16_t time, zip_uint16_t date,
                zip_flags_t flags),
               zip, index, time, date, flags)
ZIPNAV_FORWARD(zip_file_get_external_attributes,
               (zip_t * zip, zip_uint64_t index, zip_flags_t flags, zip_uint8_t* system,
                zip_uint32_t* attributes),
               zip, index, flags, system, attributes)
ZIPNAV_FORWARD(zip_file_set_external_attributes,
               (zip_t * zip, zip_uint64_t index, zip_flags_t flags, zip_uint8_t system,
                zip_uint32_t attributes),
               zip, index, flags, system, attributes)
ZIPNAV_FORWARD(zip_file_extra_field_delete,
               (zip_t * zip, zip_uint64_t index, zip_uint16_t field, zip_flags_t flags), zip,
               index, field, flags)
ZIPNAV_FORWARD(zip_file_extra_fields_count,
               (zip_t * zip, zip_uint64_t index, zip_flags_t flags), zip, index, flags)
ZIPNAV_FORWARD(zip_file_extra_field_get,
               (zip_t * zip, zip_uint64_t index, zip_uint16_t field, zip_uint16_t* id,
                zip_uint16_t* length, zip_flags_t flags),
               zip, index, field, id, length, flags)
ZIPNAV_FORWARD(zip_set_file_compression,
               (zip_t * zip, zip_uint64_t index, zip_int32_t method, zip_uint32_t level), zip,
               index, method, level)
ZIPNAV_FORWARD(zip_register_progress_callback_with_state,
               (zip_t * zip, double precision, zip_progress_callback callback,
                void (*free_state)(void*), void* state),
               zip, precision, callback, free_state, state)
ZIPNAV_FORWARD(zip_register_cancel_callback_with_state,
               (zip_t * zip, zip_cancel_callback callback, void (*free_state)(void*),
                void* state),
               zip, callback, free_state, state)
ZIPNAV_FORWARD(zip_source_function, (zip_t * zip, zip_source_callback callback, void* state),
               zip, callback, state)
ZIPNAV_FORWARD(zip_source_buffer,
               (zip_t * zip, const void* data, zip_uint64_t length, int free_after), zip, data,
               length, free_after)
ZIPNAV_FORWARD(zip_source_free, (zip_source_t * source), source)
ZIPNAV_FORWARD(zip_error_init, (zip_error_t * error), error)
ZIPNAV_FORWARD(zip_error_init_with_code, (zip_error_t * error, int code), error, code)
ZIPNAV_FORWARD(zip_error_fini, (zip_error_t * error), error)
ZIPNAV_FORWARD(zip_error_set, (zip_error_t * error, int zip_code, int system_code), error,
               zip_code, system_code)
ZIPNAV_FORWARD(zip_error_code_zip, (const zip_error_t* error), error)
ZIPNAV_FORWARD(zip_error_code_system, (const zip_error_t* error), error)
ZIPNAV_FORWARD(zip_error_system_type, (const zip_error_t* error), error)
ZIPNAV_FORWARD(zip_get_error, (zip_t * zip), zip)
ZIPNAV_FORWARD(zip_error_strerror, (zip_error_t * error), error)
ZIPNAV_FORWARD(zip_error_to_data, (const zip_error_t* error, void* data, zip_uint64_t length),
               error, data, length)

}  // extern "C"
