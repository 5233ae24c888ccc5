// The program's start on DOS: the first instructions DOS runs of
// NAMESEEK.EXE. It checks for a 386 with 8086 instructions only (the
// compiled code is 386 code in a 16-bit segment), sets up the data
// segment and the stack, zeroes .bss, runs the static constructors, calls
// main and ends through INT 21h function 4Ch with main's status.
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
        movb    $0x4C, %ah
        int     $0x21

.Lnot_386:
        mov     $__needs_386_message, %dx
        mov     $0x09, %ah
        int     $0x21
        mov     $0x4C00, %ax
        int     $0x21

        // The data segment, where the interrupt handlers find it: they
        // start with only CS known.
        .globl  __dos_data_segment
        .p2align 1
__dos_data_segment:
        .word   0

        .section .rodata.start, "a"
__needs_386_message:
        .ascii  "Needs a 386 or later\r\n$"

        .bss
        .globl  __dos_psp_segment
        .p2align 1
__dos_psp_segment:
        .word   0
