Function Deep()
Deep = ((((((((1))))))))
End Function
Function Deep()
End Function
