# The manual page, the user's guide and, for the package, the copyright file and
# the changelog: ostrelo.1.gz under man1, the rest under /usr/share/doc/ostrelo.
include(GNUInstallDirs)
set(OSTREL_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/ostrelo)
set(OSTREL_DOC_BUILD_DIR ${CMAKE_BINARY_DIR}/doc)
file(MAKE_DIRECTORY ${OSTREL_DOC_BUILD_DIR})

# gzip -9n: no file name or time stamp inside, so every build gives the same bytes.
function(ostrel_gzip input output)
  add_custom_command(OUTPUT ${output} COMMAND gzip -9nc ${input} > ${output} DEPENDS ${input}
                     COMMENT "Compressing ${output}")
endfunction()

# The user's guide is the README's sections for users: everything before its first
# section for developers ("## Accuracy" on), so that the two never part.
set(readme ${PROJECT_SOURCE_DIR}/README.md)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${readme})
file(READ ${readme} readme_text)
string(FIND "${readme_text}" "\n## Accuracy" developers_start)
if(developers_start LESS 0)
  message(FATAL_ERROR "README.md has no '## Accuracy' section: the user's guide would hold the developers' part")
endif()
string(SUBSTRING "${readme_text}" 0 ${developers_start} guide_text)
# The parts a user looks up rather than reads through follow it, from docs/REFERENCE.md.
set(reference ${PROJECT_SOURCE_DIR}/docs/REFERENCE.md)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${reference})
file(READ ${reference} reference_text)
file(WRITE ${OSTREL_DOC_BUILD_DIR}/user-guide.md "${guide_text}\n${reference_text}")

configure_file(${PROJECT_SOURCE_DIR}/doc/changelog.in ${OSTREL_DOC_BUILD_DIR}/changelog @ONLY)
ostrel_gzip(${PROJECT_SOURCE_DIR}/doc/ostrelo.1 ${OSTREL_DOC_BUILD_DIR}/ostrelo.1.gz)
ostrel_gzip(${OSTREL_DOC_BUILD_DIR}/changelog ${OSTREL_DOC_BUILD_DIR}/changelog.gz)
add_custom_target(ostrel_docs ALL DEPENDS ${OSTREL_DOC_BUILD_DIR}/ostrelo.1.gz ${OSTREL_DOC_BUILD_DIR}/changelog.gz)

install(FILES ${OSTREL_DOC_BUILD_DIR}/ostrelo.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${OSTREL_DOC_BUILD_DIR}/user-guide.md ${PROJECT_SOURCE_DIR}/doc/copyright
              ${OSTREL_DOC_BUILD_DIR}/changelog.gz
        DESTINATION ${OSTREL_DOC_DIR})
