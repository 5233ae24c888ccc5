# SCREEN.COM: writes the text screen to a file, as the display memory holds
# it: for each cell from the top left, row after row, its character and its
# attribute, followed by six bytes: the cursor's row and column (from 0),
# the screen's columns and rows, and the cursor's shape (its start and end
# lines, as INT 10h function 01h takes them: start 20h and above hides it). The display memory is at B000h in mode
# 7 and at B800h in every other mode, from the active page's start.
#
#   SCREEN FILE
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
        movw %dx, name

        movb $0x0f, %ah          # INT 10h 0Fh: AL mode, AH columns, BH page
        int $0x10
        movb %ah, columns
        movw $0xb800, %bx
        cmpb $7, %al
        jne 4f
        movw $0xb000, %bx
4:      movw %bx, video_segment
        pushw %ds
        movw $0x40, %ax          # the BIOS data area
        movw %ax, %ds
        movb 0x84, %al           # the last row's number, 0 on old BIOSes
        movw 0x4e, %cx           # the active page's offset
        movb 0x62, %bl           # the active page
        xorb %bh, %bh
        shlw $1, %bx
        movw 0x50(%bx), %bx      # its cursor: BL column, BH row
        movw 0x60, %dx           # the cursor's shape: DH start, DL end
        popw %ds
        movb %dh, tail + 4
        movb %dl, tail + 5
        movw %cx, page_offset
        movb %bh, tail
        movb %bl, tail + 1
        testb %al, %al
        jnz 5f
        movb $24, %al
5:      incb %al
        movb %al, rows
        movb columns, %ah
        movb %ah, tail + 2
        movb %al, tail + 3

        movb $0x3c, %ah          # INT 21h 3Ch: create the file
        movw name, %dx
        xorw %cx, %cx
        int $0x21
        jc failed
        movw %ax, %bx            # BX the handle

        movb rows, %al           # CX = rows * columns * 2
        mulb columns
        shlw $1, %ax
        movw %ax, %cx
        pushw %ds
        movw video_segment, %dx
        movw page_offset, %ax
        movw %dx, %ds
        movw %ax, %dx
        movb $0x40, %ah          # INT 21h 40h: write DS:DX, CX bytes
        int $0x21
        popw %ds
        jc failed
        cmpw %cx, %ax
        jne failed
        movb $0x40, %ah
        movw $6, %cx
        movw $tail, %dx
        int $0x21
        jc failed
        movb $0x3e, %ah          # INT 21h 3Eh: close
        int $0x21
        jc failed
        movw $0x4c00, %ax
        int $0x21
failed:
        movw $0x4c01, %ax
        int $0x21


name:          .word 0
video_segment: .word 0
page_offset:   .word 0
columns:       .byte 0
rows:          .byte 0
tail:          .byte 0, 0, 0, 0, 0, 0
