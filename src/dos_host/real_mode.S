// The DOS host's own real-mode pieces: the software-interrupt call with a
// REG block, copies to and from far memory, the interrupt handlers the
// program installs (the timer for the beep, Ctrl+Break, Ctrl+C and the
// critical error), and the taking and giving back of their vectors.
//
// Every routine here is called from the compiled code with calll and
// returns with retl; arguments are 32-bit slots on the stack. The handlers
// run with only CS known: they find the data segment in
// __dos_data_segment, which the start-up code stores in the code segment.
        .code16
        .text

// void DosInterrupt(uint32_t vector, Regs* regs)
// Loads AX to ES from *regs, issues the interrupt as INT does (flags
// pushed, interrupts off, a far call through the vector) and stores the
// returned flags and registers back. A null vector issues nothing.
        .globl  DosInterrupt
DosInterrupt:
        pushl   %ebp
        pushl   %ebx
        pushl   %esi
        pushl   %edi
        push    %ds
        push    %es
        push    %fs
        // 16 bytes of registers, 6 of segments, 4 of return address.
        movzbl  26(%esp), %ebx
        shll    $2, %ebx
        xorw    %ax, %ax
        movw    %ax, %fs
        movl    %fs:(%ebx), %eax
        testl   %eax, %eax
        jz      .Lno_handler
        movl    %eax, %cs:interrupt_target
        movl    30(%esp), %esi
        pushl   %esi
        movw    2(%esi), %ax
        movw    4(%esi), %bx
        movw    6(%esi), %cx
        movw    8(%esi), %dx
        movw    12(%esi), %di
        movw    14(%esi), %bp
        movw    18(%esi), %es
        pushw   16(%esi)
        movw    10(%esi), %si
        popw    %ds
        pushfw
        cli
        lcallw  *%cs:interrupt_target
        pushfw
        pushw   %ds
        pushw   %si
        movw    %cs:__dos_data_segment, %si
        movw    %si, %ds
        // The REG block's address lies above the three words just pushed.
        movl    6(%esp), %esi
        movw    %ax, 2(%esi)
        movw    %bx, 4(%esi)
        movw    %cx, 6(%esi)
        movw    %dx, 8(%esi)
        movw    %di, 12(%esi)
        movw    %bp, 14(%esi)
        movw    %es, 18(%esi)
        popw    10(%esi)
        popw    16(%esi)
        popw    0(%esi)
        popl    %esi
.Lno_handler:
        pop     %fs
        pop     %es
        pop     %ds
        popl    %edi
        popl    %esi
        popl    %ebx
        popl    %ebp
        retl

// void FarCopy(uint32_t to_segment, uint32_t to_offset,
//              uint32_t from_segment, uint32_t from_offset, uint32_t bytes)
        .globl  FarCopy
FarCopy:
        pushl   %esi
        pushl   %edi
        push    %ds
        push    %es
        movw    16(%esp), %es
        movzwl  20(%esp), %edi
        movzwl  28(%esp), %esi
        movzwl  32(%esp), %ecx
        movw    24(%esp), %ds
        cld
        rep movsb
        pop     %es
        pop     %ds
        popl    %edi
        popl    %esi
        retl

// void FarFillWords(uint32_t segment, uint32_t offset, uint32_t word,
//                   uint32_t count)
        .globl  FarFillWords
FarFillWords:
        pushl   %edi
        push    %es
        movw    10(%esp), %es
        movzwl  14(%esp), %edi
        movw    18(%esp), %ax
        movzwl  22(%esp), %ecx
        cld
        rep stosw
        pop     %es
        popl    %edi
        retl

// uint32_t ReadTickCount(void): the BIOS tick count at 0040:006Ch, read
// with interrupts off so that its two words belong together.
        .globl  ReadTickCount
ReadTickCount:
        push    %fs
        movw    $0x40, %ax
        movw    %ax, %fs
        pushfw
        cli
        movl    %fs:0x6C, %eax
        popfw
        pop     %fs
        retl

// --- The handlers and their vectors ---------------------------------------

// One entry per vector the program takes: the previous handler (offset,
// segment), the handler of the program, the vector, and whether it is
// taken. It lies in the code segment, where the handlers reach it.
        .section .code_data, "aw"
        .p2align 1
vector_table:
        .word   0, 0, timer_handler
        .byte   0x08, 0
        .word   0, 0, break_handler
        .byte   0x1B, 0
        .word   0, 0, control_c_handler
        .byte   0x23, 0
        .word   0, 0, critical_error_handler
        .byte   0x24, 0
        .word   0, 0, protection_fault_handler
        .byte   0x0D, 0
        .text

// void TakeVector(uint32_t entry): makes the program's handler of entry
// `entry` of the table the vector's handler, keeping the previous one.
        .globl  TakeVector
TakeVector:
        pushl   %ebx
        pushl   %edi
        push    %ds
        push    %es
        movzwl  16(%esp), %edi
        shlw    $3, %di
        addw    $vector_table, %di
        cmpb    $0, %cs:7(%di)
        jne     1f
        movb    %cs:6(%di), %al
        movb    $0x35, %ah
        int     $0x21
        movw    %bx, %cs:0(%di)
        movw    %es, %cs:2(%di)
        movw    %cs:4(%di), %dx
        movb    %cs:6(%di), %al
        movb    $0x25, %ah
        push    %cs
        pop     %ds
        int     $0x21
        movb    $1, %cs:7(%di)
1:      pop     %es
        pop     %ds
        popl    %edi
        popl    %ebx
        retl

// void GiveBackVector(uint32_t entry): gives the vector of entry `entry`
// its previous handler back, when the program took it.
        .globl  GiveBackVector
GiveBackVector:
        pushl   %edi
        push    %ds
        movzwl  10(%esp), %edi
        shlw    $3, %di
        addw    $vector_table, %di
        cmpb    $0, %cs:7(%di)
        je      1f
        movw    %cs:0(%di), %dx
        movb    %cs:6(%di), %al
        movb    $0x25, %ah
        movw    %cs:2(%di), %ds
        int     $0x21
        movb    $0, %cs:7(%di)
1:      pop     %ds
        popl    %edi
        retl

// void SetCriticalErrorAnswer(uint32_t answer)
        .globl  SetCriticalErrorAnswer
SetCriticalErrorAnswer:
        movb    4(%esp), %al
        movb    %al, %cs:critical_error_answer
        retl

// INT 1Bh, Ctrl+Break from the BIOS keyboard handler: the break latch is
// set and nothing else happens; DOS never hears of the key.
break_handler:
        push    %ds
        movw    %cs:__dos_data_segment, %ds
        movb    $1, nameseek_dos_break_latch
        pop     %ds
        iret

// INT 23h, DOS acting on a Ctrl+C or Ctrl+Break at one of its calls: the
// latch is set and the call is counted; returning with IRET lets DOS go
// on with the call, and the program ends in its own way when the call
// returns.
control_c_handler:
        push    %ds
        movw    %cs:__dos_data_segment, %ds
        movb    $1, nameseek_dos_break_latch
        incw    nameseek_dos_breaks_at_calls
        pop     %ds
        iret

// INT 24h, a critical error: answered at once (fail, or ignore where DOS
// knows no fail), never asked of the user.
critical_error_handler:
        movb    %cs:critical_error_answer, %al
        iret

// INT 08h, the timer. While a tone sounds the timer runs 32 times faster
// than the clock tick: every tick counts down the tone, and every 32nd goes
// on to the previous handler so that the BIOS clock keeps its pace. At the
// tone's end the speaker is switched off and the timer gets its normal
// rate back.
timer_handler:
        push    %ds
        push    %ax
        movw    %cs:__dos_data_segment, %ds
        cmpw    $0, nameseek_dos_tone_left
        je      .Lcount_to_chain
        decw    nameseek_dos_tone_left
        jnz     .Lcount_to_chain
        inb     $0x61, %al
        andb    $0xFC, %al
        outb    %al, $0x61
        movb    $0x36, %al
        outb    %al, $0x43
        xorb    %al, %al
        outb    %al, $0x40
        outb    %al, $0x40
        movb    $1, nameseek_dos_ticks_to_chain
.Lcount_to_chain:
        decb    nameseek_dos_ticks_to_chain
        jnz     .Lend_of_tick
        movb    $1, nameseek_dos_ticks_to_chain
        cmpw    $0, nameseek_dos_tone_left
        je      1f
        movb    $32, nameseek_dos_ticks_to_chain
1:      pop     %ax
        pop     %ds
        ljmpw   *%cs:vector_table
.Lend_of_tick:
        movb    $0x20, %al
        outb    %al, $0x20
        pop     %ax
        pop     %ds
        iret

// INT 0Dh: in real mode both IRQ 5 and the general protection fault come
// here. A fault means that the data segments' limit of 4 GB was set back
// by someone who entered protected mode since: it is lifted again and the
// faulting instruction runs once more. IRQ 5, which the interrupt
// controller has in service, goes on to its handler.
protection_fault_handler:
        push    %ax
        movb    $0x0B, %al
        outb    %al, $0x20
        inb     $0x20, %al
        testb   $0x20, %al
        pop     %ax
        jnz     1f
        calll   EnterUnrealMode
        iret
1:      ljmpw   *%cs:vector_table + 32

        .section .code_data, "aw"
        .p2align 2
interrupt_target:
        .long   0
critical_error_answer:
        .byte   3

        .data
        .globl  nameseek_dos_ticks_to_chain
nameseek_dos_ticks_to_chain:
        .byte   1
        .bss
        .globl  nameseek_dos_break_latch
        .globl  nameseek_dos_breaks_at_calls
        .globl  nameseek_dos_tone_left
nameseek_dos_break_latch:
        .byte   0
        .p2align 1
nameseek_dos_breaks_at_calls:
        .word   0
nameseek_dos_tone_left:
        .word   0
