/* The program that the user starts. Mapping and relocating the web engine's and the toolkit's
 * libraries takes the client a few hundred milliseconds before its main can handle a single
 * signal, and SIGTERM or SIGINT in that time would end it by the signal. This program blocks
 * SIGTERM and SIGINT and replaces itself with the client. A blocked signal stays pending across
 * the exec, and the client's main takes it once it can handle it.
 *
 * It links nothing but the C library, statically, and blocks the two signals in its entry
 * point, before even the C library's start-up (which takes a millisecond or two here: it
 * touches the program's pages for the first time), so that the only time in which a quit still
 * ends the process by the signal is the kernel's own finishing of the exec.
 *
 * The client is found by a fixed rule: "libexec/<this program's file name>" in the folder of
 * this program, as /proc/self/exe names it. The exec keeps the process (its pid), the argument
 * vector and the environment as they are; this program reads no argument and no environment
 * variable of its own. If the exec fails, one line on standard error and status 101. */

#define _GNU_SOURCE
#include <errno.h>
#include <limits.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <sys/syscall.h>
#include <unistd.h>

#define LAUNCHER_TEXT(x) #x
#define LAUNCHER_VALUE(x) LAUNCHER_TEXT(x)

/* The entry point (the link gives -e launcher_entry): rt_sigprocmask(SIG_BLOCK, {SIGTERM,
 * SIGINT}, NULL, 8), then on to the C library's _start with the registers and stack that the
 * kernel gave. Where no such entry is written here, it is _start itself and main's own block
 * below is the first. */
#if defined(__x86_64__)
__asm__(".text\n"
        ".globl launcher_entry\n"
        ".type launcher_entry, @function\n"
        "launcher_entry:\n"
        /* %rdx holds the finalizer for _start (zero from the kernel); %r12 is free here. */
        "    mov %rdx, %r12\n"
        /* The set, the first 64 bits of a sigset_t, on the stack below argc. */
        "    push $((1 << (" LAUNCHER_VALUE(SIGTERM) " - 1)) | (1 << (" LAUNCHER_VALUE(SIGINT) " - 1)))\n"
        "    mov $" LAUNCHER_VALUE(SYS_rt_sigprocmask) ", %eax\n"
        "    mov $" LAUNCHER_VALUE(SIG_BLOCK) ", %edi\n"
        "    mov %rsp, %rsi\n"
        "    xor %edx, %edx\n"
        "    mov $8, %r10d\n"
        "    syscall\n"
        "    add $8, %rsp\n"
        "    mov %r12, %rdx\n"
        "    jmp _start\n"
        ".size launcher_entry, . - launcher_entry\n");
#else
__asm__(
    ".globl launcher_entry\n"
    ".set launcher_entry, _start\n");
#endif

extern char** environ;

enum { failureStatus = 101 };

static int failed(const char* what, const char* path, int error) {
    char line[PATH_MAX + 256];
    int length =
        snprintf(line, sizeof line, "quorvane: cannot %s %s: %s\n", what, path, strerror(error));
    if (length > 0) {
        size_t size = (size_t)length < sizeof line ? (size_t)length : sizeof line - 1;
        /* Standard error may be a pipe without a reader: the status is still ours. */
        signal(SIGPIPE, SIG_IGN);
        ssize_t written = write(STDERR_FILENO, line, size);
        (void)written;
    }
    return failureStatus;
}

int main(int argc, char** argv) {
    (void)argc;
    sigset_t quit;
    sigemptyset(&quit);
    sigaddset(&quit, SIGTERM);
    sigaddset(&quit, SIGINT);
    sigprocmask(SIG_BLOCK, &quit, NULL);

    static const char libexec[] = "libexec/";
    char path[PATH_MAX + sizeof libexec];
    ssize_t length = readlink("/proc/self/exe", path, PATH_MAX);
    if (length < 0) return failed("read", "/proc/self/exe", errno);
    if (length >= PATH_MAX) return failed("read", "/proc/self/exe", ENAMETOOLONG);
    path[length] = '\0';

    /* <folder>/<name> becomes <folder>/libexec/<name>. */
    char* slash = strrchr(path, '/');
    if (slash == NULL) return failed("read", "/proc/self/exe", ENOENT);
    char* name = slash + 1;
    memmove(name + sizeof libexec - 1, name, strlen(name) + 1);
    memcpy(name, libexec, sizeof libexec - 1);

    execve(path, argv, environ);
    return failed("run", path, errno);
}
