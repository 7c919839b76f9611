// The CPU-set record of GetSystemCpuSetInformation, as Windows documents it:
// declared once for the Linux layer and for the Windows build, whose MinGW
// headers lack it. Included by platform/win.h and platform/linux/types.h
// after the base types.
#pragma once

typedef enum _CPU_SET_INFORMATION_TYPE { CpuSetInformation } CPU_SET_INFORMATION_TYPE, *PCPU_SET_INFORMATION_TYPE;
#define SYSTEM_CPU_SET_INFORMATION_PARKED 0x1
#define SYSTEM_CPU_SET_INFORMATION_ALLOCATED 0x2
#define SYSTEM_CPU_SET_INFORMATION_ALLOCATED_TO_TARGET_PROCESS 0x4
#define SYSTEM_CPU_SET_INFORMATION_REALTIME 0x8
typedef struct _SYSTEM_CPU_SET_INFORMATION {
  DWORD Size;
  CPU_SET_INFORMATION_TYPE Type;
  union {
    struct {
      DWORD Id;
      WORD Group;
      BYTE LogicalProcessorIndex;  // within the group
      BYTE CoreIndex;              // group-relative index of the core's first processor
      BYTE LastLevelCacheIndex;    // the same for the last-level cache
      BYTE NumaNodeIndex;
      BYTE EfficiencyClass;
      union {
        BYTE AllFlags;  // SYSTEM_CPU_SET_INFORMATION_*
        struct {
          BYTE Parked : 1;
          BYTE Allocated : 1;
          BYTE AllocatedToTargetProcess : 1;
          BYTE RealTime : 1;
          BYTE ReservedFlags : 4;
        };
      };
      union {
        DWORD Reserved;
        BYTE SchedulingClass;
      };
      DWORD64 AllocationTag;
    } CpuSet;
  };
} SYSTEM_CPU_SET_INFORMATION, *PSYSTEM_CPU_SET_INFORMATION;
