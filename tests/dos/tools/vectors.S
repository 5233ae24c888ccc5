# VECTORS.COM: writes the interrupt vector table to a file: the 256 vectors
# at 0000:0000, four bytes each (offset, then segment), 1024 bytes in all.
# Written before and after a program, it shows which vectors the program
# left changed.
#
#   VECTORS FILE
#
# Ends with status 0, or 1 when the file cannot be written.
        .code16
        .text
        .globl _start
_start:
        cld
        movw $0x81, %si          # the file name: the first word of the tail
1:      lodsb
        cmpb $' ', %al
        je 1b
        leaw -1(%si), %dx
2:      cmpb $' ', %al
        je 3f
        cmpb $0x0d, %al
        je 3f
        lodsb
        jmp 2b
3:      movb $0, -1(%si)         # ended by a NUL
        cmpw %dx, %si
        jbe failed               # no name given

        movb $0x3c, %ah          # INT 21h 3Ch: create the file
        xorw %cx, %cx
        int $0x21
        jc failed
        movw %ax, %bx            # BX the handle
        cli                      # the table as it stands at one moment:
        pushw %ds                # copied first, with interrupts off
        xorw %si, %si
        movw %si, %ds
        movw $table, %di
        movw $512, %cx
        rep movsw
        popw %ds
        sti
        movb $0x40, %ah          # INT 21h 40h: write the copy
        movw $1024, %cx
        movw $table, %dx
        int $0x21
        jc failed
        cmpw %cx, %ax
        jne failed
        movb $0x3e, %ah          # INT 21h 3Eh: close
        int $0x21
        jc failed
        movw $0x4c00, %ax
        int $0x21
failed:
        movw $0x4c01, %ax
        int $0x21

table:
