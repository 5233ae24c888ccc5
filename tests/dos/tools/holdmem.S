# HOLDMEM.COM: runs a program with little memory, to see what it does when
# DOS has less to give than it needs. It shrinks its own block to what it
# uses, takes all free memory but N paragraphs into a block of its own, and
# runs the program in what is left: N paragraphs, less the copy of the
# environment that DOS makes for the program. The program's standard
# streams are HOLDMEM's; its exit status is HOLDMEM's.
#
#   HOLDMEM N PROGRAM.EXE ARGUMENTS
#
# Ends with the program's status, or with status 2 after a message when N
# or the name is missing, or DOS does not start the program.
        .code16
        .text
        .globl _start
_start:
        cld
        movw $stack_top, %sp     # a stack inside the image, which shrinks
        movw $0x81, %si
        call skip_blanks
        call read_decimal        # AX = N
        jc usage
        movw %ax, paragraphs
        call skip_blanks
        cmpb $0x0d, (%si)
        je usage
        movw %si, %dx            # the program's name, ended by a NUL
1:      lodsb
        cmpb $' ', %al
        je 2f
        cmpb $0x0d, %al
        jne 1b
2:      decw %si
        movb (%si), %bl          # what ended the name
        movb $0, (%si)
        movw %dx, name
        movw $child_tail + 1, %di
        movb %bl, %al            # the tail: the blank and the rest
        cmpb $0x0d, %al
        je 4f
        incw %si
3:      stosb
        lodsb
        cmpb $0x0d, %al
        jne 3b
4:      movb $0x0d, (%di)
        movw %di, %ax
        subw $child_tail + 1, %ax
        movb %al, child_tail

        movb $0x4a, %ah          # INT 21h 4Ah: shrink to the image
        movw $((image_end - _start + 0x100 + 15) / 16), %bx
        int $0x21
        jc cannot_run
        movb $0x48, %ah          # INT 21h 48h for FFFFh: BX the largest
        movw $0xffff, %bx
        int $0x21
        movw paragraphs, %ax
        incw %ax                 # the held block's own header
        cmpw %ax, %bx
        jbe 5f                   # less than N is free already
        subw %ax, %bx
        movb $0x48, %ah
        int $0x21
        jc cannot_run
5:      movw %cs, %ax            # the parameter block
        movw %ax, block_tail + 2
        movw %ax, block_fcb1 + 2
        movw %ax, block_fcb2 + 2
        movw %sp, saved_sp
        movw $0x4b00, %ax        # INT 21h 4B00h: load and run
        movw name, %dx
        movw $block, %bx
        int $0x21
        cli                      # DOS 2 keeps no register but CS and IP
        movw %cs, %bx
        movw %bx, %ss
        movw %cs:saved_sp, %sp
        sti
        movw %bx, %ds
        movw %bx, %es
        jc cannot_run
        movb $0x4d, %ah          # INT 21h 4Dh: the program's status
        int $0x21
        movb $0x4c, %ah
        int $0x21

usage:
        movw $usage_text, %dx
        jmp 1f
cannot_run:
        movw $cannot_run_text, %dx
1:      movb $0x09, %ah
        int $0x21
        movw $0x4c02, %ax
        int $0x21

# skip_blanks: SI past blanks.
skip_blanks:
        cmpb $' ', (%si)
        jne 1f
        incw %si
        jmp skip_blanks
1:      ret

# read_decimal: the decimal number at SI into AX; carry when none.
read_decimal:
        xorw %ax, %ax
        xorw %cx, %cx            # the digits read
1:      movb (%si), %bl
        subb $'0', %bl
        jb 2f
        cmpb $9, %bl
        ja 2f
        movw $10, %dx
        mulw %dx
        xorb %bh, %bh
        addw %bx, %ax
        incw %si
        incw %cx
        jmp 1b
2:      cmpw $1, %cx
        ret                      # carry when CX is 0

usage_text:      .ascii "usage: HOLDMEM N PROGRAM.EXE ARGUMENTS\r\n$"
cannot_run_text: .ascii "HOLDMEM: DOS did not run the program\r\n$"
paragraphs:      .word 0
name:            .word 0
saved_sp:        .word 0
block:           .word 0         # the environment: a copy of HOLDMEM's
block_tail:      .word child_tail, 0
block_fcb1:      .word fcb, 0
block_fcb2:      .word fcb, 0
fcb:             .byte 0
                 .ascii "           "
                 .space 25
child_tail:      .space 130
                 .space 512
stack_top:
image_end:
