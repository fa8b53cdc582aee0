# Pictures of the joining window. Link zorvik_getmail_pictures and call
# Q_INIT_RESOURCE(getmail) before the first picture is loaded.
add_library(zorvik_getmail_pictures STATIC getmail/getmail.qrc)
target_link_libraries(zorvik_getmail_pictures PUBLIC Qt6::Core)
