# CTRLBRK.COM: runs a program and presses Ctrl+Break while it runs, as the
# BIOS keyboard handler does on that key (DOSBox cannot be made to send
# it): N timer ticks after the program has started, the tick's user hook
# (INT 1Ch) empties the BIOS keyboard buffer, sets the BIOS break flag,
# issues INT 1Bh and puts the zero word of Ctrl+Break into the buffer. DOS's
# BREAK is set as asked for the program's run (DOSBox's shell has no BREAK
# command) and given its setting back afterwards, as is the vector. With
# +KEY after N (four hex digits, the scan code then the character code, as
# KEYS.COM takes them), that key is pressed a tick after the break, as a
# user's next key. The program's standard streams are CTRLBRK's.
#
#   CTRLBRK N[+KEY] ON|OFF PROGRAM.EXE ARGUMENTS
#
# Ends with the program's status once the break was sent; with status 3
# after a message when the program ended before it; with status 2 after a
# message when an argument is missing or DOS does not start the program.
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
        testw %ax, %ax
        jz usage
        movw %ax, ticks_left
        cmpb $'+', (%si)
        jne 1f
        incw %si
        call read_hex_word       # CX = the key
        jc usage
        movw %cx, next_key
        movb $1, key_left
1:      call skip_blanks
        call read_on_off         # AL = the BREAK setting asked for
        jc usage
        movb %al, break_asked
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

        movw $0x3300, %ax        # INT 21h 3300h: DOS's BREAK, kept in DL
        int $0x21
        movb %dl, break_before
        movw $0x3301, %ax        # 3301h: the one asked for
        movb break_asked, %dl
        int $0x21
        movw $0x351c, %ax        # INT 21h 35h: the tick hook's vector
        int $0x21
        movw %bx, old_tick
        movw %es, old_tick + 2
        pushw %cs                # ES again the image's, for 4Bh's block
        popw %es
        movw $0x251c, %ax        # 25h: ours, DS = CS
        movw $tick_hook, %dx
        int $0x21

        movw %cs, %ax            # the parameter block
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
        pushf                    # the carry of 4Bh
        movw $0, ticks_left      # no break after the program
        pushw %ds
        movw $0x251c, %ax        # the tick hook's vector given back
        ldsw old_tick, %dx
        int $0x21
        popw %ds
        movw $0x3301, %ax        # and DOS's BREAK
        movb break_before, %dl
        int $0x21
        popf
        jc cannot_run
        cmpb $0, sent
        je too_late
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
too_late:
        movw $too_late_text, %dx
        movb $0x09, %ah
        int $0x21
        movw $0x4c03, %ax
        int $0x21

# The tick's user hook: counts down, and on the last tick breaks as the
# BIOS does on Ctrl+Break; on the next, the key to follow, if any. Then the
# previous hook's turn.
tick_hook:
        cmpb $0, %cs:sent
        je 1f
        cmpb $0, %cs:key_left
        je 2f
        movb $0, %cs:key_left
        call press_next_key
        jmp 2f
1:      cmpw $0, %cs:ticks_left
        je 2f
        decw %cs:ticks_left
        jnz 2f
        call press_ctrl_break
        movb $1, %cs:sent
2:      ljmpw *%cs:old_tick

# press_ctrl_break: the BIOS's steps on the key, in order, in the BIOS data
# area at 0040h: the buffer emptied (head and tail at its start, 0080h),
# bit 7 of the break flag (0071h) set, INT 1Bh, the zero word put in.
press_ctrl_break:
        pushw %ds
        pushw %ax
        pushw %bx
        movw $0x40, %ax
        movw %ax, %ds
        movw 0x80, %bx
        movw %bx, 0x1a
        movw %bx, 0x1c
        orb $0x80, 0x71
        int $0x1b
        movw 0x1c, %bx
        movw $0, (%bx)
        addw $2, %bx
        movw %bx, 0x1c
        popw %bx
        popw %ax
        popw %ds
        ret

# press_next_key: next_key put at the buffer's tail, which moves on,
# wrapping from the buffer's end (0082h) to its start (0080h).
press_next_key:
        pushw %ds
        pushw %ax
        pushw %bx
        movw %cs:next_key, %ax
        pushw %ax
        movw $0x40, %ax
        movw %ax, %ds
        movw 0x1c, %bx
        popw %ax
        movw %ax, (%bx)
        addw $2, %bx
        cmpw 0x82, %bx
        jb 1f
        movw 0x80, %bx
1:      movw %bx, 0x1c
        popw %bx
        popw %ax
        popw %ds
        ret

# skip_blanks: SI past blanks.
skip_blanks:
        cmpb $' ', (%si)
        jne 1f
        incw %si
        jmp skip_blanks
1:      ret

# read_on_off: ON or OFF (either case) at SI into AL (1 or 0), SI past it;
# carry when neither.
read_on_off:
        movw (%si), %ax
        orw $0x2020, %ax         # lower case
        cmpw $0x6e6f, %ax        # "on"
        jne 1f
        addw $2, %si
        movb $1, %al
        clc
        ret
1:      cmpw $0x666f, %ax        # "of"
        jne 2f
        movb 2(%si), %al
        orb $0x20, %al
        cmpb $'f', %al
        jne 2f
        addw $3, %si
        movb $0, %al
        clc
        ret
2:      stc
        ret

# read_hex_word: four hex digits at SI into CX, SI past them; carry when
# they are not.
read_hex_word:
        xorw %cx, %cx
        movw $4, %dx
1:      lodsb
        call hex_digit
        jc 2f
        shlw $4, %cx
        orb %al, %cl
        decw %dx
        jnz 1b
        clc
2:      ret

# hex_digit: AL from an ASCII hex digit to its value; carry when not one.
hex_digit:
        subb $'0', %al
        jb 1f
        cmpb $9, %al
        jbe 2f
        orb $0x20, %al           # 'A'-'0' | 20h = 'a'-'0'
        subb $('a' - '0'), %al
        jb 1f
        cmpb $5, %al
        ja 1f
        addb $10, %al
2:      clc
        ret
1:      stc
        ret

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

usage_text:      .ascii "usage: CTRLBRK N[+KEY] ON|OFF PROGRAM.EXE ARGUMENTS\r\n$"
cannot_run_text: .ascii "CTRLBRK: DOS did not run the program\r\n$"
too_late_text:   .ascii "CTRLBRK: the program ended before the break\r\n$"
ticks_left:      .word 0
sent:            .byte 0
key_left:        .byte 0
                 .p2align 1
next_key:        .word 0
break_asked:     .byte 0
break_before:    .byte 0
                 .p2align 1
old_tick:        .word 0, 0
name:            .word 0
saved_sp:        .word 0
block:           .word 0         # the environment: a copy of CTRLBRK's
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
