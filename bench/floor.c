/* The floor for zscheck's whole runs: the least work any program must do to
 * look at every byte of the same files, and nothing else. It walks a tree
 * with readdir and reads every matching regular file whole (open, fstat,
 * read the size fstat gave through a 256 KiB buffer whose bytes it throws
 * away, close), with one reader or several, so that zscheck's time can be
 * set against what reading alone costs on this machine with one core and
 * with all of them.
 *
 *   floor [-t READERS] [-m MASK] [PATH...]
 *
 * READERS (1 to 64, default 1): with 1 the walking thread reads each file
 * itself, in walk order. With more, the walking thread hands each file to
 * that many reader threads through a bounded queue and only walks.
 *
 * MASK (default "*"): "*" takes every name; "*SUFFIX" takes the names that
 * end in SUFFIX, case-sensitively ("*.txt"). Nothing else is accepted: the
 * floor needs no more than the benchmark's masks.
 *
 * PATH (default "."): a directory is walked, its subdirectories too, in the
 * order readdir gives. Symbolic links are neither followed nor read, and
 * only regular files are opened. A file named here is read whatever its
 * name; with several readers it is split into as many ranges, each read by
 * one reader with pread, which is the floor for reading one large file with
 * more than one core.
 *
 * Prints the count of files and bytes read and of files that could not be
 * read; exits 0, 1 when a file or directory could not be read, 2 on a bad
 * command line or when the threads cannot be started.
 */
#define _DEFAULT_SOURCE /* d_type, and with it POSIX 2008 */

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <stdatomic.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

enum { kBufferSize = 256 * 1024, kQueueSize = 256, kMaxReaders = 64 };

/* No open may wait on a FIFO swapped in under the walk or adopt a terminal,
 * and no link at the end of a name is followed. */
static const int kReadFlags = O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW;

static atomic_ullong files_read, bytes_read, failures;

static void fail(const char *what, const char *name) {
  fprintf(stderr, "floor: %s: %s: %s\n", what, name, strerror(errno));
  atomic_fetch_add(&failures, 1);
}

static void *or_exit(void *allocated) {
  if (allocated == NULL) {
    fputs("floor: out of memory\n", stderr);
    exit(2);
  }
  return allocated;
}

/* Reads as many bytes as fstat gave, and closes the file. Asking for no
 * more spares each small file the read that would only find its end; a
 * checker takes the size once before reading anyway, and bytes added later
 * are not its to judge. A file that ends early counts as unreadable; one that
 * turns out not to be a regular file is closed unread and not counted. */
static void read_open_file(int fd, const char *name, char *buffer) {
  struct stat st;
  if (fstat(fd, &st) != 0) {
    fail("fstat", name);
  } else if (S_ISREG(st.st_mode)) {
    off_t left = st.st_size;
    while (left > 0) {
      const ssize_t got = read(fd, buffer, left < kBufferSize ? (size_t)left : kBufferSize);
      if (got <= 0) {
        if (got == 0) errno = ENODATA;
        fail("read", name);
        break;
      }
      left -= got;
    }
    if (left == 0) {
      atomic_fetch_add(&files_read, 1);
      atomic_fetch_add(&bytes_read, (unsigned long long)st.st_size);
    }
  }
  close(fd);
}

/* A directory being walked, kept open for as long as the walk or a queued
 * file of it needs its descriptor: files are opened relative to it, which
 * spares the kernel looking up the whole path again for each one. */
typedef struct {
  DIR *dir;
  atomic_int references;
} Directory;

static void release(Directory *d) {
  if (atomic_fetch_sub(&d->references, 1) == 1) {
    closedir(d->dir);
    free(d);
  }
}

typedef struct {
  Directory *directory;
  char *name;
} Job;

static void read_job(Job job, char *buffer) {
  const int fd = openat(dirfd(job.directory->dir), job.name, kReadFlags);
  if (fd < 0) {
    fail("open", job.name);
  } else {
    read_open_file(fd, job.name, buffer);
  }
  free(job.name);
  release(job.directory);
}

/* The bounded queue from the walking thread to the readers. */
static struct {
  pthread_mutex_t lock;
  pthread_cond_t not_empty, not_full;
  Job jobs[kQueueSize];
  size_t head, count;
  int closed;
} queue = {.lock = PTHREAD_MUTEX_INITIALIZER,
           .not_empty = PTHREAD_COND_INITIALIZER,
           .not_full = PTHREAD_COND_INITIALIZER};

/* The walker is far quicker than the readers, so the queue is mostly full.
 * Woken each time a slot frees, it would sleep and wake once per file; it
 * waits instead until the readers have taken half the queue. */
static void push(Job job) {
  pthread_mutex_lock(&queue.lock);
  if (queue.count == kQueueSize) {
    while (queue.count > kQueueSize / 2) pthread_cond_wait(&queue.not_full, &queue.lock);
  }
  queue.jobs[(queue.head + queue.count++) % kQueueSize] = job;
  pthread_cond_signal(&queue.not_empty);
  pthread_mutex_unlock(&queue.lock);
}

/* Takes the next job; returns 0 once the queue is closed and empty. */
static int pop(Job *job) {
  pthread_mutex_lock(&queue.lock);
  while (queue.count == 0 && !queue.closed) pthread_cond_wait(&queue.not_empty, &queue.lock);
  const int got = queue.count > 0;
  if (got) {
    *job = queue.jobs[queue.head];
    queue.head = (queue.head + 1) % kQueueSize;
    if (--queue.count == kQueueSize / 2) pthread_cond_signal(&queue.not_full);
  }
  pthread_mutex_unlock(&queue.lock);
  return got;
}

static void close_queue(void) {
  pthread_mutex_lock(&queue.lock);
  queue.closed = 1;
  pthread_cond_broadcast(&queue.not_empty);
  pthread_mutex_unlock(&queue.lock);
}

static void *reader(void *unused) {
  (void)unused;
  char *buffer = or_exit(malloc(kBufferSize));
  Job job;
  while (pop(&job)) read_job(job, buffer);
  free(buffer);
  return NULL;
}

static int readers = 1;
static const char *suffix = ""; /* of the mask, after its '*' */
static size_t suffix_length = 0;
static char *walker_buffer; /* the walking thread's own, when it reads */

static int matches(const char *name) {
  const size_t length = strlen(name);
  return length >= suffix_length &&
         memcmp(name + length - suffix_length, suffix, suffix_length) == 0;
}

/* Walks the open directory `d` (whose one reference the caller gives up),
 * going down into each subdirectory where readdir meets it. */
static void walk(Directory *d, const char *shown) {
  struct dirent *entry;
  /* readdir leaves errno alone at the end and sets it on a failure. */
  while ((errno = 0, entry = readdir(d->dir)) != NULL) {
    const char *name = entry->d_name;
    if (strcmp(name, ".") == 0 || strcmp(name, "..") == 0) continue;
    int is_directory = 0, is_file = 0;
#ifdef DT_DIR
    is_directory = entry->d_type == DT_DIR;
    is_file = entry->d_type == DT_REG;
    if (entry->d_type == DT_UNKNOWN)
#endif
    {
      struct stat st;
      if (fstatat(dirfd(d->dir), name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
        fail("stat", name);
        continue;
      }
      is_directory = S_ISDIR(st.st_mode);
      is_file = S_ISREG(st.st_mode);
    }
    if (is_directory) {
      const int fd = openat(dirfd(d->dir), name, O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
      DIR *sub = fd < 0 ? NULL : fdopendir(fd);
      if (sub == NULL) {
        fail("open directory", name);
        if (fd >= 0) close(fd);
      } else {
        Directory *child = or_exit(malloc(sizeof *child));
        child->dir = sub;
        atomic_init(&child->references, 1);
        walk(child, name);
      }
    } else if (is_file && matches(name)) {
      char *copy = or_exit(strdup(name));
      atomic_fetch_add(&d->references, 1);
      const Job job = {d, copy};
      if (readers == 1) {
        read_job(job, walker_buffer);
      } else {
        push(job);
      }
    }
  }
  if (errno != 0) fail("readdir", shown);
  release(d);
}

/* One range of a file named on the command line, for one reader. */
typedef struct {
  int fd;
  const char *name;
  off_t begin, end;
  int failed;
  pthread_t thread;
} Range;

static void *read_range(void *argument) {
  Range *range = argument;
  char *buffer = or_exit(malloc(kBufferSize));
  for (off_t at = range->begin; at < range->end;) {
    const size_t want = range->end - at < kBufferSize ? (size_t)(range->end - at) : kBufferSize;
    const ssize_t got = pread(range->fd, buffer, want, at);
    if (got <= 0) {
      if (got == 0) errno = ENODATA;
      fail("read", range->name);
      range->failed = 1;
      break;
    }
    at += got;
    atomic_fetch_add(&bytes_read, (unsigned long long)got);
  }
  free(buffer);
  return NULL;
}

/* Reads one file named on the command line: whole by this thread with one
 * reader, else in as many ranges of whole buffers as there are readers, the
 * first read by this thread. */
static void read_named_file(int fd, const char *name) {
  struct stat st;
  if (readers == 1 || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    read_open_file(fd, name, walker_buffer);
    return;
  }
  const off_t buffers = (st.st_size + kBufferSize - 1) / kBufferSize;
  Range ranges[kMaxReaders];
  off_t at = 0;
  for (int i = 0; i < readers; i++) {
    const off_t share = buffers / readers + (i < buffers % readers);
    ranges[i] = (Range){.fd = fd, .name = name, .begin = at, .end = at + share * kBufferSize};
    if (ranges[i].end > st.st_size) ranges[i].end = st.st_size;
    at = ranges[i].end;
  }
  for (int i = 1; i < readers; i++) {
    if (pthread_create(&ranges[i].thread, NULL, read_range, &ranges[i]) != 0) {
      fputs("floor: cannot start a reader\n", stderr);
      exit(2);
    }
  }
  read_range(&ranges[0]);
  int failed = ranges[0].failed;
  for (int i = 1; i < readers; i++) {
    pthread_join(ranges[i].thread, NULL);
    failed |= ranges[i].failed;
  }
  if (!failed) atomic_fetch_add(&files_read, 1);
  close(fd);
}

static void usage(void) {
  fputs("usage: floor [-t READERS] [-m MASK] [PATH...]\n"
        "  READERS 1 to 64 (default 1); MASK \"*\" or \"*SUFFIX\" (default \"*\")\n",
        stderr);
  exit(2);
}

int main(int argc, char **argv) {
  int option;
  while ((option = getopt(argc, argv, "t:m:")) != -1) {
    if (option == 't') {
      char *end;
      const long n = strtol(optarg, &end, 10);
      if (*optarg == '\0' || *end != '\0' || n < 1 || n > kMaxReaders) usage();
      readers = (int)n;
    } else if (option == 'm') {
      if (optarg[0] != '*' || strpbrk(optarg + 1, "*?[") != NULL) usage();
      suffix = optarg + 1;
      suffix_length = strlen(suffix);
    } else {
      usage();
    }
  }
  static char *here[] = {".", NULL};
  char **paths = optind < argc ? argv + optind : here;

  walker_buffer = or_exit(malloc(kBufferSize));
  pthread_t threads[kMaxReaders];
  const int pool = readers > 1 ? readers : 0;
  for (int i = 0; i < pool; i++) {
    if (pthread_create(&threads[i], NULL, reader, NULL) != 0) {
      fputs("floor: cannot start a reader\n", stderr);
      return 2;
    }
  }
  for (; *paths != NULL; paths++) {
    /* A link named on the command line is followed, as find -H does. */
    const int fd = open(*paths, kReadFlags & ~O_NOFOLLOW);
    struct stat st;
    if (fd < 0 || fstat(fd, &st) != 0) {
      fail("open", *paths);
      if (fd >= 0) close(fd);
    } else if (S_ISDIR(st.st_mode)) {
      DIR *dir = fdopendir(fd);
      Directory *d = dir == NULL ? NULL : malloc(sizeof *d);
      if (d == NULL) {
        fail("open directory", *paths);
        if (dir != NULL) closedir(dir);
        else close(fd);
        continue;
      }
      d->dir = dir;
      atomic_init(&d->references, 1);
      walk(d, *paths);
    } else {
      read_named_file(fd, *paths);
    }
  }
  close_queue();
  for (int i = 0; i < pool; i++) pthread_join(threads[i], NULL);
  free(walker_buffer);

  printf("files %llu, bytes %llu, unreadable %llu\n", (unsigned long long)files_read,
         (unsigned long long)bytes_read, (unsigned long long)failures);
  return failures == 0 ? 0 : 1;
}
