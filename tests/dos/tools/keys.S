# KEYS.COM: puts keys into the BIOS keyboard buffer, for a program run after
# it to read, as if they had been typed. Each word of the command line is a
# key in four hexadecimal digits, the scan code then the character code, as
# INT 16h function 00h gives it back: 1579 is y, 314E N, 1C0D Enter, 011B
# Escape, 3B00 F1.
#
#   KEYS 1579 1C0D
#
# Ends with status 0, or 1 when a word is not four hex digits or the buffer
# is full.
        .code16
        .text
        .globl _start
_start:
        cld
        movw $0x81, %si          # the command tail
next_word:
        call skip_blanks
        cmpb $0x0d, %al          # the tail ends with a carriage return
        je done
        call read_hex_word       # CX = the key
        jc failed
        movb $0x05, %ah          # INT 16h 05h: store CH scan, CL character
        int $0x16
        testb %al, %al           # AL 1: the buffer is full
        jnz failed
        jmp next_word
done:
        movw $0x4c00, %ax
        int $0x21
failed:
        movw $0x4c01, %ax
        int $0x21

# skip_blanks: SI past blanks and tabs; AL the byte at SI.
skip_blanks:
        movb (%si), %al
        cmpb $' ', %al
        je 1f
        cmpb $0x09, %al
        jne 2f
1:      incw %si
        jmp skip_blanks
2:      ret

# read_hex_word: four hex digits at SI into CX; carry when they are not.
read_hex_word:
        xorw %cx, %cx
        movw $4, %dx
1:      lodsb
        call hex_digit
        jc 3f
        shlw $4, %cx
        orb %al, %cl
        decw %dx
        jnz 1b
        movb (%si), %al          # a word ends at a blank or the tail's end
        cmpb $' ', %al
        je 2f
        cmpb $0x09, %al
        je 2f
        cmpb $0x0d, %al
        je 2f
        stc
        ret
2:      clc
3:      ret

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
