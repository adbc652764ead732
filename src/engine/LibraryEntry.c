/* The shared library's own translation unit: everything it exports comes from the engine's
   static library, linked in whole. Loading the library runs no code of the engine's own. */
typedef int kobu_library_entry_unused;
