// Writes a minidump of a crashed thread of our own process in the standard
// minidump format, so that common debuggers read it: the system and process,
// the exception, the thread with its registers (in the x64 CONTEXT layout) and
// its stack memory, the bytes around the instruction pointer, the loaded
// modules with their build ids, and the Linux process map and status.
//
// WriteMiniDump only writes through the file descriptor it is given and reads
// memory through a CMemoryProbe, so it is safe inside a signal handler. The
// other threads of the process are not in the dump: their registers cannot be
// read from inside the process.
#pragma once

#include <cstddef>
#include <cstdint>

#include <sys/types.h>
#include <sys/ucontext.h>

namespace Platform {

class CMemoryProbe;
class CProcMaps;

// What the dump says about the machine, gathered once at start-up.
struct MiniDumpSystem {
    std::uint16_t processorLevel = 0;    // CPU family
    std::uint16_t processorRevision = 0; // model << 8 | stepping
    std::uint8_t processors = 0;
    std::uint32_t majorVersion = 0; // of the kernel release, e.g. 6.1.0
    std::uint32_t minorVersion = 0;
    std::uint32_t buildNumber = 0;
    char versionText[320] = {}; // kernel release, version and machine
    std::uint32_t vendorId[3] = {};
    std::uint32_t versionInformation = 0; // CPUID leaf 1: EAX
    std::uint32_t featureInformation = 0; // CPUID leaf 1: EDX
};

// Not async-signal-safe: call at start-up.
void CollectMiniDumpSystem(MiniDumpSystem& system);

struct MiniDumpCrash {
    int signal = 0;
    int code = 0;                   // si_code
    std::uint64_t faultAddress = 0; // si_addr
    pid_t pid = 0;
    pid_t tid = 0;
    const ucontext_t* context = nullptr; // registers of the interrupted code
};

// Minidump constants that a reader of the file needs (tests, tools).
namespace MiniDump {
constexpr std::uint32_t kSignature = 0x504D444D; // "MDMP"
constexpr std::uint32_t kVersion = 0xA793;
constexpr std::uint32_t kThreadListStream = 3;
constexpr std::uint32_t kModuleListStream = 4;
constexpr std::uint32_t kMemoryListStream = 5;
constexpr std::uint32_t kExceptionStream = 6;
constexpr std::uint32_t kSystemInfoStream = 7;
constexpr std::uint32_t kMiscInfoStream = 15;
constexpr std::uint32_t kLinuxProcStatusStream = 0x47670004;
constexpr std::uint32_t kLinuxMapsStream = 0x47670009;
constexpr std::uint16_t kArchitectureAmd64 = 9;
constexpr std::uint32_t kPlatformLinux = 0x8201;
constexpr std::uint32_t kContextAmd64 = 0x00100000;
constexpr std::size_t kContextAmd64Size = 0x4D0;
constexpr std::size_t kContextRspOffset = 0x98;
constexpr std::size_t kContextRipOffset = 0xF8;
constexpr std::uint32_t kCvSignatureElf = 0x4270454C; // "LEpB": an ELF build id follows
constexpr std::size_t kThreadSize = 48;
constexpr std::size_t kModuleSize = 108;
constexpr std::size_t kMemoryDescriptorSize = 16;
} // namespace MiniDump

// Fills the CONTEXT record (x64 layout, kContextAmd64Size bytes) from a
// signal's context: control, integer, segment and floating-point registers.
void ContextFromUcontext(const ucontext_t& uc, std::uint8_t* out);

// Writes the whole dump into fd, which must be empty and seekable; false when
// a write failed (the file then holds an incomplete dump).
bool WriteMiniDump(int fd, const MiniDumpCrash& crash, const MiniDumpSystem& system, const CProcMaps& maps,
                   const CMemoryProbe& probe);

// The build id of a module from its ELF notes in memory; answers its length
// (0 when there is none) and stores at most cap bytes.
std::size_t ReadModuleBuildId(const CMemoryProbe& probe, std::uint64_t base, std::uint8_t* out,
                              std::size_t cap);

// The version in a shared library's file name after ".so." (libfoo.so.6.4.2
// gives 6, 4, 2, 0); false, with all zeros, when the name has none.
bool VersionFromSoName(const char* path, std::uint16_t (&version)[4]);

} // namespace Platform
