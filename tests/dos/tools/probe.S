# PROBE.COM: the tests' check of their own tools, a program that shows what
# the others do to a program run after them. It writes to standard output,
# each as four hex digits and a blank: the paragraphs that DOS would give
# its memory block (INT 21h 4Ah for FFFFh), then every key waiting in the
# BIOS keyboard buffer (INT 16h 00h: scan code, character code); then a
# carriage return and a line feed. It writes the keys' characters to row 1
# of the screen, which it clears first (video mode 3), in yellow on blue
# (attribute 1Eh), and puts the cursor on row 3, column 5 (from 1), hidden.
        .code16
        .text
        .globl _start
_start:
        cld
        movw $0x0003, %ax        # INT 10h 00h: mode 3, a clear screen
        int $0x10
        movb $0x4a, %ah          # ES is the program's own block
        movw $0xffff, %bx
        int $0x21
        movw %bx, %ax
        call write_hex
        movw $0xb800, %ax
        movw %ax, %es
        xorw %di, %di
1:      movb $0x01, %ah          # INT 16h 01h: ZF clear when a key waits
        int $0x16
        jz 2f
        movb $0x00, %ah
        int $0x16
        pushw %ax
        call write_hex
        popw %ax
        movb $0x1e, %ah
        stosw
        jmp 1b
2:      movb $0x02, %ah
        movb $0x0d, %dl
        int $0x21
        movb $0x02, %ah
        movb $0x0a, %dl
        int $0x21
        movb $0x02, %ah          # INT 10h 02h: the cursor to row 2, column 4
        xorb %bh, %bh
        movw $0x0204, %dx
        int $0x10
        movb $0x01, %ah          # INT 10h 01h: hidden
        movw $0x2000, %cx
        int $0x10
        movw $0x4c00, %ax
        int $0x21

# write_hex: AX to standard output as four hex digits and a blank.
write_hex:
        movw $4, %cx
1:      rolw $4, %ax
        pushw %ax
        andb $15, %al
        addb $'0', %al
        cmpb $'9', %al
        jbe 2f
        addb $7, %al
2:      movb %al, %dl
        movb $0x02, %ah
        int $0x21
        popw %ax
        loop 1b
        movb $0x02, %ah
        movb $' ', %dl
        int $0x21
        ret
