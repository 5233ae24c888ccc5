/* NAMESEEK.EXE: a DOS program in the small model. Its code has a 64 KB
   segment of its own, linked from offset 0; its constants, data, .bss,
   stack and heap share a second one, also linked from offset 0, whose
   segment DOS puts in SS at the start. The image is written flat
   (--oformat binary) behind an EXE header made here, so that no tool
   beyond the linker is needed and DOS has no relocations to apply. */

ENTRY(_start)

/* The walk takes about 70 bytes a level, and DOS paths allow some 32 levels:
   the deepest run measured used 2.5 KB. */
STACK_BYTES = 8192;
/* The heap the program asks for at least; DOS gives it the rest of the
   data segment as far as memory allows. */
MIN_HEAP_BYTES = 16384;
HEADER_BYTES = 32;

SECTIONS
{
  .header 0 : AT(0)
  {
    SHORT(0x5A4D)                                 /* "MZ" */
    SHORT(__file_bytes % 512)                     /* bytes in the last page */
    SHORT((__file_bytes + 511) / 512)             /* pages of 512 bytes */
    SHORT(0)                                      /* relocations */
    SHORT(HEADER_BYTES / 16)                      /* header paragraphs */
    SHORT(__min_extra_paragraphs)
    SHORT(0xFFFF)                                 /* all that DOS has */
    SHORT(__code_paragraphs)                      /* SS, from the load segment */
    SHORT(__stack_top)                            /* SP */
    SHORT(0)                                      /* checksum, unused */
    SHORT(_start)                                 /* IP */
    SHORT(0)                                      /* CS, the load segment */
    SHORT(0x1C)                                   /* relocation table */
    SHORT(0)                                      /* overlay */
    LONG(0)
  }

  .text 0 : AT(HEADER_BYTES)
  {
    KEEP(*(.text.start))
    *(.text .text.*)
  }
  /* The few variables that the interrupt handlers reach through CS: in
     the code segment, after the code. */
  .code_data : AT(HEADER_BYTES + ADDR(.code_data))
  {
    KEEP(*(.code_data))
    . = ALIGN(16);
  }
  __code_bytes = ABSOLUTE(ADDR(.code_data) + SIZEOF(.code_data));
  __code_paragraphs = __code_bytes / 16;

  .rodata 0 : AT(HEADER_BYTES + __code_bytes)
  {
    *(.rodata .rodata.*)
  }
  /* The image of the data segment is its bytes from offset 0, so each
     section's place in the file follows from its offset in the segment. */
  .data : AT(HEADER_BYTES + __code_bytes + ADDR(.data))
  {
    . = ALIGN(4);
    __init_array_start = .;
    KEEP(*(SORT_BY_INIT_PRIORITY(.init_array.*)))
    KEEP(*(.init_array))
    __init_array_end = .;
    *(.data .data.*)
    . = ALIGN(16);
  }
  __data_image_bytes = ADDR(.data) + SIZEOF(.data);
  __file_bytes = HEADER_BYTES + __code_bytes + __data_image_bytes;

  .bss (NOLOAD) : AT(__file_bytes)
  {
    __bss_start = .;
    *(.bss .bss.* COMMON)
    . = ALIGN(16);
    __bss_end = .;
  }
  .stack (NOLOAD) : AT(__file_bytes + SIZEOF(.bss))
  {
    . += STACK_BYTES;
    __stack_top = .;
  }
  __heap_start = __stack_top;
  __min_extra_paragraphs = (__stack_top + MIN_HEAP_BYTES - __data_image_bytes + 15) / 16;

  /DISCARD/ : { *(.eh_frame .eh_frame_hdr .comment .note .note.*) }
}

ASSERT(__code_bytes <= 0x10000, "the code does not fit in its 64 KB segment")
ASSERT(__stack_top + MIN_HEAP_BYTES <= 0x10000, "the data, stack and least heap do not fit in their 64 KB segment")
