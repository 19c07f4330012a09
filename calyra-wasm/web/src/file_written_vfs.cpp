// The page's file system keeps the database file in memory and writes it
// back to IndexedDB when told. This wraps SQLite's default file system
// (registered as the new default before any database opens) so that each
// time a write transaction lets go of a file it wrote, the page is told
// (Module.onFileWritten) and queues the write-back; SQLite runs with its
// synchronous setting off, so no sync call would tell it.
#include <emscripten.h>
#include <sqlite3.h>

#include <cstring>

namespace {

EM_JS(void, notify_file_written, (), {
  if (typeof Module["onFileWritten"] === "function") Module["onFileWritten"]();
});

struct alignas(8) WrappedFile {
  sqlite3_file base;
  sqlite3_file* real;  // the wrapped VFS's file, just after this struct
  bool written;
};

sqlite3_vfs* real_vfs = nullptr;

sqlite3_file* real_of(sqlite3_file* file) { return reinterpret_cast<WrappedFile*>(file)->real; }

int file_close(sqlite3_file* file) {
  auto* f = reinterpret_cast<WrappedFile*>(file);
  const int rc = f->real->pMethods->xClose(f->real);
  if (f->written) notify_file_written();
  return rc;
}

int file_read(sqlite3_file* file, void* out, int amount, sqlite3_int64 offset) {
  return real_of(file)->pMethods->xRead(real_of(file), out, amount, offset);
}

int file_write(sqlite3_file* file, const void* data, int amount, sqlite3_int64 offset) {
  reinterpret_cast<WrappedFile*>(file)->written = true;
  return real_of(file)->pMethods->xWrite(real_of(file), data, amount, offset);
}

int file_truncate(sqlite3_file* file, sqlite3_int64 size) {
  reinterpret_cast<WrappedFile*>(file)->written = true;
  return real_of(file)->pMethods->xTruncate(real_of(file), size);
}

int file_sync(sqlite3_file* file, int flags) { return real_of(file)->pMethods->xSync(real_of(file), flags); }

int file_size(sqlite3_file* file, sqlite3_int64* size) {
  return real_of(file)->pMethods->xFileSize(real_of(file), size);
}

int file_lock(sqlite3_file* file, int level) { return real_of(file)->pMethods->xLock(real_of(file), level); }

// A transaction that wrote ends by dropping its lock to shared or none.
int file_unlock(sqlite3_file* file, int level) {
  auto* f = reinterpret_cast<WrappedFile*>(file);
  const int rc = f->real->pMethods->xUnlock(f->real, level);
  if (level <= SQLITE_LOCK_SHARED && f->written) {
    f->written = false;
    notify_file_written();
  }
  return rc;
}

int file_check_reserved(sqlite3_file* file, int* out) {
  return real_of(file)->pMethods->xCheckReservedLock(real_of(file), out);
}

int file_control(sqlite3_file* file, int op, void* arg) {
  return real_of(file)->pMethods->xFileControl(real_of(file), op, arg);
}

int file_sector_size(sqlite3_file* file) { return real_of(file)->pMethods->xSectorSize(real_of(file)); }

int file_characteristics(sqlite3_file* file) {
  return real_of(file)->pMethods->xDeviceCharacteristics(real_of(file));
}

// Version 1: no shared memory and no memory mapping, which the page's file
// system does not have.
const sqlite3_io_methods kMethods = {
    1,          file_close, file_read,   file_write,        file_truncate,    file_sync,
    file_size,  file_lock,  file_unlock, file_check_reserved, file_control, file_sector_size,
    file_characteristics, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
};

int vfs_open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* out_flags) {
  auto* f = reinterpret_cast<WrappedFile*>(file);
  f->base.pMethods = nullptr;
  f->real = reinterpret_cast<sqlite3_file*>(f + 1);
  f->written = false;
  const int rc = real_vfs->xOpen(real_vfs, name, f->real, flags, out_flags);
  if (rc == SQLITE_OK && f->real->pMethods != nullptr) f->base.pMethods = &kMethods;
  return rc;
}

int vfs_delete(sqlite3_vfs*, const char* name, int sync_dir) {
  const int rc = real_vfs->xDelete(real_vfs, name, sync_dir);
  if (rc == SQLITE_OK) notify_file_written();
  return rc;
}

int vfs_access(sqlite3_vfs*, const char* name, int flags, int* out) {
  return real_vfs->xAccess(real_vfs, name, flags, out);
}

int vfs_full_pathname(sqlite3_vfs*, const char* name, int size, char* out) {
  return real_vfs->xFullPathname(real_vfs, name, size, out);
}

int vfs_randomness(sqlite3_vfs*, int size, char* out) { return real_vfs->xRandomness(real_vfs, size, out); }

int vfs_sleep(sqlite3_vfs*, int micros) { return real_vfs->xSleep(real_vfs, micros); }

int vfs_current_time(sqlite3_vfs*, double* out) { return real_vfs->xCurrentTime(real_vfs, out); }

int vfs_last_error(sqlite3_vfs*, int size, char* out) { return real_vfs->xGetLastError(real_vfs, size, out); }

int vfs_current_time_int64(sqlite3_vfs*, sqlite3_int64* out) {
  return real_vfs->xCurrentTimeInt64(real_vfs, out);
}

sqlite3_vfs wrapped_vfs;

__attribute__((constructor)) void register_file_written_vfs() {
  real_vfs = sqlite3_vfs_find(nullptr);
  if (real_vfs == nullptr) return;
  std::memset(&wrapped_vfs, 0, sizeof wrapped_vfs);
  wrapped_vfs.iVersion = 2;
  wrapped_vfs.szOsFile = static_cast<int>(sizeof(WrappedFile)) + real_vfs->szOsFile;
  wrapped_vfs.mxPathname = real_vfs->mxPathname;
  wrapped_vfs.zName = "calyra-file-written";
  wrapped_vfs.xOpen = vfs_open;
  wrapped_vfs.xDelete = vfs_delete;
  wrapped_vfs.xAccess = vfs_access;
  wrapped_vfs.xFullPathname = vfs_full_pathname;
  wrapped_vfs.xRandomness = vfs_randomness;
  wrapped_vfs.xSleep = vfs_sleep;
  wrapped_vfs.xCurrentTime = vfs_current_time;
  wrapped_vfs.xGetLastError = vfs_last_error;
  wrapped_vfs.xCurrentTimeInt64 = vfs_current_time_int64;
  sqlite3_vfs_register(&wrapped_vfs, 1);
}

}  // namespace
