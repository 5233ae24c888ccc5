/* A read-only FUSE file system that shows a directory as it is at each
 * question, with nothing cached by the kernel, for the tests that walk a
 * FUSE drive (a drive read by a reader process):
 *
 *   mirror_fs SOURCE [FUSE OPTIONS] MOUNT_POINT
 *
 * Every entry is SOURCE's own: its type in the listing, its status, a
 * link's text. A change made to SOURCE shows at the next question.
 *
 * A directory named "refused" is refused to every reader: its listing
 * fails with EACCES, as a server's for a directory its user may not read.
 *
 * After a SIGUSR1 every question fails with EIO, as those of a network
 * file system that lost its link for good (sshfs that cannot reconnect)
 * or of a disk that failed. */
#define FUSE_USE_VERSION 31
#include <dirent.h>
#include <errno.h>
#include <fuse.h>
#include <limits.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

static char source[PATH_MAX];
static volatile sig_atomic_t failing;

static void fail_from_now(int signal) {
  (void)signal;
  failing = 1;
}

/* SOURCE's path for `path` (which starts with "/"); false when too long. */
static int source_path(const char *path, char *out) {
  return snprintf(out, PATH_MAX, "%s%s", source, path) < PATH_MAX;
}

/* True when the last name of `path` is "refused". */
static int refused(const char *path) {
  const char *last = strrchr(path, '/');
  return strcmp(last != NULL ? last + 1 : path, "refused") == 0;
}

static void *mirror_init(struct fuse_conn_info *conn, struct fuse_config *cfg) {
  (void)conn;
  cfg->entry_timeout = 0;
  cfg->attr_timeout = 0;
  cfg->negative_timeout = 0;
  signal(SIGUSR1, fail_from_now);
  return NULL;
}

static int mirror_getattr(const char *path, struct stat *st, struct fuse_file_info *fi) {
  (void)fi;
  char at[PATH_MAX];
  if (failing) return -EIO;
  if (!source_path(path, at)) return -ENAMETOOLONG;
  return lstat(at, st) == 0 ? 0 : -errno;
}

static int mirror_readlink(const char *path, char *buf, size_t size) {
  char at[PATH_MAX];
  if (failing) return -EIO;
  if (!source_path(path, at) || size == 0) return -ENAMETOOLONG;
  const ssize_t n = readlink(at, buf, size - 1);
  if (n < 0) return -errno;
  buf[n] = '\0';
  return 0;
}

static int mirror_readdir(const char *path, void *buf, fuse_fill_dir_t fill, off_t offset,
                          struct fuse_file_info *fi, enum fuse_readdir_flags flags) {
  (void)offset, (void)fi, (void)flags;
  char at[PATH_MAX];
  if (failing) return -EIO;
  if (!source_path(path, at)) return -ENAMETOOLONG;
  if (refused(path)) return -EACCES;
  DIR *dir = opendir(at);
  if (dir == NULL) return -errno;
  struct dirent *entry;
  while ((entry = readdir(dir)) != NULL) {
    struct stat st;
    memset(&st, 0, sizeof st);
    st.st_ino = entry->d_ino;
    st.st_mode = (mode_t)DTTOIF(entry->d_type);
    if (fill(buf, entry->d_name, &st, 0, 0) != 0) break;
  }
  closedir(dir);
  return 0;
}

static int mirror_open(const char *path, struct fuse_file_info *fi) {
  (void)path;
  if (failing) return -EIO;
  return (fi->flags & O_ACCMODE) == O_RDONLY ? 0 : -EACCES;
}

static int mirror_statfs(const char *path, struct statvfs *st) {
  (void)path;
  if (failing) return -EIO;
  return statvfs(source, st) == 0 ? 0 : -errno;
}

static const struct fuse_operations ops = {.init = mirror_init,
                                           .getattr = mirror_getattr,
                                           .readlink = mirror_readlink,
                                           .readdir = mirror_readdir,
                                           .open = mirror_open,
                                           .statfs = mirror_statfs};

int main(int argc, char *argv[]) {
  if (argc < 3 || realpath(argv[1], source) == NULL) {
    fprintf(stderr, "usage: %s SOURCE [FUSE OPTIONS] MOUNT_POINT\n", argv[0]);
    return 2;
  }
  argv[1] = argv[0];
  return fuse_main(argc - 1, argv + 1, &ops, NULL);
}
