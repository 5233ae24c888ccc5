// The program's start on DOS: the first instructions DOS runs of
// NAMESEEK.EXE. It checks for a 386 with 8086 instructions only (the
// compiled code is 386 code in a 16-bit segment), sets up the data
// segment and the stack, zeroes .bss, lifts the 64 KB limit of the data
// segments where the processor is in real mode (not in virtual 8086 mode,
// as under EMM386), runs the static constructors, calls main and ends
// through INT 21h function 4Ch with main's status.
//
// The lifted limit ("unreal mode"): the compiled code addresses data with
// 32-bit offsets, so that the heap reaches past the data segment's first
// 64 KB into the rest of the program's memory block. Protected mode is
// entered only for as long as it takes to load DS, ES, FS and GS from a
// descriptor of 4 GB; back in real mode the segments keep that limit while
// their bases follow the real-mode values loaded into them.
//
// At entry DOS has set CS and IP, SS and SP from the header that the
// linker script writes: SS is the data segment, and DS and ES hold the
// program segment prefix.
        .code16
        .section .text.start, "ax"
        .globl  _start
_start:
        // Up to the 386 check: 8086 instructions only.
        cld
        mov     %ss, %ax
        mov     %ax, %ds
        // An 8086 keeps flag bits 12 to 15 set whatever is popped into
        // them; a 286 in real mode keeps bits 12 to 14 clear.
        pushf
        pop     %bx
        mov     %bx, %ax
        and     $0x0FFF, %ax
        push    %ax
        popf
        pushf
        pop     %ax
        and     $0xF000, %ax
        cmp     $0xF000, %ax
        je      .Lnot_386
        mov     %bx, %ax
        or      $0x7000, %ax
        push    %ax
        popf
        pushf
        pop     %ax
        push    %bx
        popf
        test    $0x7000, %ax
        jz      .Lnot_386

        // A 386 or later from here on.
        mov     %es, %bx
        mov     %ds, %ax
        mov     %ax, %es
        mov     %ax, %cs:__dos_data_segment
        // The stack, its upper half clear: the compiled code addresses
        // it through ESP.
        movl    $__stack_top, %esp
        xorl    %ebp, %ebp
        // .bss starts out zero.
        movl    $__bss_start, %edi
        movl    $__bss_end, %ecx
        subl    %edi, %ecx
        xorb    %al, %al
        rep stosb
        mov     %bx, __dos_psp_segment
        // In virtual 8086 mode the processor reports protected mode, and
        // the limits stay: the heap keeps to the data segment.
        smsw    %ax
        testb   $1, %al
        jnz     .Lkeep_limits
        xorl    %eax, %eax
        movw    %ds, %ax
        shll    $4, %eax
        addl    $unreal_gdt, %eax
        movl    %eax, unreal_gdtr + 2
        calll   EnterUnrealMode
        movb    $1, __dos_unreal_mode
.Lkeep_limits:
        // The static constructors, in the order the linker put them.
        movl    $__init_array_start, %esi
.Lnext_constructor:
        cmpl    $__init_array_end, %esi
        jae     .Lconstructors_done
        pushl   %esi
        calll   *(%esi)
        popl    %esi
        addl    $4, %esi
        jmp     .Lnext_constructor
.Lconstructors_done:
        calll   main
        calll   LeaveUnrealMode
        movb    $0x4C, %ah
        int     $0x21
        // DOS 1 knows no function 4Ch: there the end is the INT 20h at the
        // start of the program segment prefix, run with CS there.
        pushw   __dos_psp_segment
        pushw   $0
        lretw

.Lnot_386:
        mov     $__needs_386_message, %dx
        mov     $0x09, %ah
        int     $0x21
        mov     $0x4C00, %ax
        int     $0x21
        // DOS 1: ES still holds the program segment prefix.
        push    %es
        xor     %ax, %ax
        push    %ax
        lret

// void EnterUnrealMode(void): gives DS, ES, FS and GS the limit of 4 GB,
// keeping their values. Called at the start, and again by the handler of
// a general protection fault, in case a program or driver called since
// (one that entered protected mode itself) has set the limits back.
// void LeaveUnrealMode(void): gives them back the real-mode limit of 64 KB
// where the start lifted it; the last thing before the program ends, when
// the heap is no longer used.
        .globl  EnterUnrealMode
        .globl  LeaveUnrealMode
LeaveUnrealMode:
        cmpb    $0, __dos_unreal_mode
        je      3f
        pushl   %ebx
        movw    $16, %bx
        jmp     .Lset_limits
3:      retl
EnterUnrealMode:
        pushl   %ebx
        movw    $8, %bx
.Lset_limits:
        pushfw
        pushl   %eax
        push    %ds
        push    %es
        push    %fs
        push    %gs
        cli
        movw    %cs:__dos_data_segment, %ax
        movw    %ax, %ds
        lgdtl   unreal_gdtr
        movl    %cr0, %eax
        orb     $1, %al
        movl    %eax, %cr0
        jmp     1f
1:      movw    %bx, %ds
        movw    %bx, %es
        movw    %bx, %fs
        movw    %bx, %gs
        andb    $0xFE, %al
        movl    %eax, %cr0
        jmp     2f
2:      pop     %gs
        pop     %fs
        pop     %es
        pop     %ds
        popl    %eax
        popfw
        popl    %ebx
        retl

        // The data segment, where the interrupt handlers find it: they
        // start with only CS known.
        .section .code_data, "aw"
        .globl  __dos_data_segment
        .p2align 1
__dos_data_segment:
        .word   0

        .section .rodata.start, "a"
__needs_386_message:
        .ascii  "Needs a 386 or later\r\n$"

        // The descriptor table of the switch: the null descriptor, then
        // writable data of base 0 with the limit of 4 GB (in pages), and
        // with the real-mode limit of 64 KB (in bytes).
        .data
        .p2align 3
unreal_gdt:
        .quad   0
        .word   0xFFFF, 0x0000
        .byte   0x00, 0x92, 0x8F, 0x00
        .word   0xFFFF, 0x0000
        .byte   0x00, 0x92, 0x00, 0x00
unreal_gdtr:
        .word   23
        .long   0

        .bss
        .globl  __dos_unreal_mode
__dos_unreal_mode:
        .byte   0
        .globl  __dos_psp_segment
        .p2align 1
__dos_psp_segment:
        .word   0
