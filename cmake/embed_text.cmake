# cmake -DIN=<text file> -DOUT=<.cpp> -DNAME=<symbol> -P embed_text.cmake
# Writes a C++ source that defines `extern const char* const NAME` as the file's text.
file(READ ${IN} content)
file(WRITE ${OUT}.tmp "extern const char* const ${NAME};\nconst char* const ${NAME} = R\"kvtext(${content})kvtext\";\n")
file(COPY_FILE ${OUT}.tmp ${OUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUT}.tmp)
